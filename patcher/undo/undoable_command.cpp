/*
** patcher/undo/undoable_command.cpp
** The undoable command: one named step of the undo history, the
** invocations that redo it and those that undo it, kept merged by key so
** that a long drag records one do and one undo per box, and its
** dictionary form for the undo log.
*/
#include "patcher/undo/undo_record.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cassert>
#include <cstring>
#include <mutex>

namespace {

using invlist = std::deque<invocation *>;

// Holds one history step as two lists of invocations and replays either list by sending "invoke"
// to its members in turn. Additions go through one routine that looks for an earlier match, by key
// table or by scanning, and then merges the two or inserts the new one, at the back of the do list
// or the front of the undo list. The lists own the invocations, while the tables are only a way to
// find them. The name, serial number and lists can be written to a dictionary and read back, the
// reader supplying the target.
qorclass *g_class = nullptr;
std::once_flag g_once;

// A null name is copied as an empty string, which keeps c_name from being null; the n + 1 takes in
// the closing zero.
char *copy_name(const char *name) {
    if (!name)
        name = "";
    size_t n = std::strlen(name);
    auto *copy = static_cast<char *>(sysmem_newptr(n + 1));
    if (copy)
        std::memcpy(copy, name, n + 1);
    return copy;
}

void free_list(invlist *list) {
    if (!list)
        return;
    for (invocation *i : *list)
        object_free(i);
    delete list;
}

// Also runs on a command that undoable_command_new could not complete, so the lists and the name
// may be null.
void command_free(undoable_command *x) {
    // The tables only point into the lists: dropping them frees nothing.
    undoable_command_dropmergetables(x);
    free_list(x->c_do);
    free_list(x->c_undo);
    x->c_do = x->c_undo = nullptr;
    if (x->c_name)
        sysmem_freeptr(x->c_name);
    x->c_name = nullptr;
}

void make_class() {
    qorclass *c = class_new("undoable_command", nullptr, qor::as_method(command_free),
                            sizeof(undoable_command), nullptr, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    g_class = c;
}

invocation *find_by_match(invlist *list, invocation *added, invocation_matchfn match) {
    for (invocation *earlier : *list)
        if (match(earlier, added))
            return earlier;
    return nullptr;
}

// The size is read again on each pass, so an invocation appended while the list runs is run in the
// same replay.
void run(invlist *list) {
    if (!list)
        return;
    // An invocation may add to the list it runs from (a replayed removal
    // records the boxes' re-creation); index, not iterator, survives that.
    for (size_t i = 0; i < list->size(); i++)
        object_method((*list)[i], gensym("invoke"));
}

// The name may be stored as a string or as a symbol; with neither, the result is an empty string.
// The text is not the caller's to free, and undoable_command_new makes its own copy.
const char *getname(dictionary *d) {
    const char *text = nullptr;
    if (dictionary_entryisstring(d, gensym("name")) &&
        dictionary_getstring(d, gensym("name"), &text) == 0)
        return text;
    symbol *s = nullptr;
    return dictionary_getsym(d, gensym("name"), &s) == 0 && s ? s->name : "";
}

} // namespace

extern "C" {

void undoable_command_initclass(void) { std::call_once(g_once, make_class); }

undoable_command *undoable_command_new(const char *name) {
    undoable_command_initclass();
    if (!g_class)
        return nullptr;
    auto *x = static_cast<undoable_command *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->c_name = copy_name(name);
    x->c_do = new (std::nothrow) invlist;
    x->c_undo = new (std::nothrow) invlist;
    x->c_category = gensym("");
    if (!x->c_name || !x->c_do || !x->c_undo) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void undoable_command_setname(undoable_command *x, const char *name) {
    // Copied before the old name is freed, so the argument may be the command's present name, and
    // a failed allocation leaves that name in place.
    char *copy = copy_name(name);
    if (!x || !copy) {
        if (copy)
            sysmem_freeptr(copy);
        return;
    }
    sysmem_freeptr(x->c_name);
    x->c_name = copy;
}

void undoable_command_set_category(undoable_command *x, symbol *category) {
    if (x)
        x->c_category = category ? category : gensym("");
}

void undoable_command_add_invocation(undoable_command *x, invlist *list, qlong mode,
                                     invocation *added, invocation_matchfn match,
                                     invocation_keyfn key) {
    if (!x || !list || !added)
        return;
    const bool isdo = list == x->c_do;
    undo_mergetable **slot = isdo ? &x->c_domerge : &x->c_undomerge;
    if (key && !*slot)
        *slot = new (std::nothrow) undo_mergetable;
    undo_mergetable *table = key ? *slot : nullptr;
    // For a box dragged from 0 to 10, 20 and 30 under UNDO_ADD_BYLIST, the do list replaces and
    // ends with the move to 30, while the undo list keeps its first entry, the move back to 0.
    const bool replace = (mode & UNDO_ADD_DO) || ((mode & UNDO_ADD_BYLIST) && isdo);

    uint64_t k = key ? key(added) : 0;
    invocation *found = nullptr;
    // A key is only a hint: different invocations may share one, so match has the last word and a
    // mismatch falls back to scanning the list. A key the table lacks counts as new without a
    // scan. A zero key means no key, so the list is scanned.
    if (match && table && k) {
        auto it = table->find(k);
        if (it != table->end())
            found = match(it->second, added) ? it->second : find_by_match(list, added, match);
    } else if (match)
        found = find_by_match(list, added, match);

    if (found) {
        // Swapping contents keeps the found invocation at its place in the list and leaves the
        // table's pointer to it valid. What is freed next is the object passed in, which then
        // holds the old contents.
        if (replace)
            invocation_swap(found, added);
        object_free(added);
        return;
    }
    // Do steps run in recording order and undo steps in reverse: recording A then B gives the do
    // list A, B and the undo list B, A.
    if (isdo)
        list->push_back(added);
    else
        list->push_front(added);
    // When another invocation already had this key without matching, the newest one takes over the
    // table entry; the older stays in the list and can still be found by a scan.
    if (table && k)
        (*table)[k] = added;
}

// Takes the invocation over even when there is no command, so the caller must not use it
// afterwards: it may have been merged and freed.
void undoable_command_add_do_invocation(undoable_command *x, invocation *added,
                                        invocation_matchfn match, invocation_keyfn key) {
    if (!x) {
        if (added)
            object_free(added);
        return;
    }
    undoable_command_add_invocation(x, x->c_do, UNDO_ADD_BYLIST, added, match, key);
}

void undoable_command_add_undo_invocation(undoable_command *x, invocation *added,
                                          invocation_matchfn match, invocation_keyfn key) {
    if (!x) {
        if (added)
            object_free(added);
        return;
    }
    undoable_command_add_invocation(x, x->c_undo, UNDO_ADD_BYLIST, added, match, key);
}

// With a, b in the other command and c in this one, the undo list becomes a, b, c. The other
// command keeps its own invocations, as these are clones.
void undoable_command_append_command_undo_invocations(undoable_command *x,
                                                      undoable_command *other) {
    if (!x || !other || x == other)
        return;
    // Walk the other list backwards, each clone going in front: the clones
    // keep the other command's order and all run before this command's.
    for (auto it = other->c_undo->rbegin(); it != other->c_undo->rend(); ++it)
        if (invocation *copy = invocation_clone(*it))
            x->c_undo->push_front(copy);
}

void undoable_command_do(undoable_command *x) {
    if (x)
        run(x->c_do);
}

void undoable_command_undo(undoable_command *x) {
    if (x)
        run(x->c_undo);
}

// Also ends merging by key: the next keyed addition starts a new table, in which the earlier
// invocations are not entered.
void undoable_command_dropmergetables(undoable_command *x) {
    if (!x)
        return;
    delete x->c_domerge;
    delete x->c_undomerge;
    x->c_domerge = x->c_undomerge = nullptr;
}

void undoable_command_appendlisttodictionary(invlist *list, symbol *key, dictionary *d) {
    if (!list || !key || !d)
        return;
    std::vector<atom> items;
    items.reserve(list->size());
    for (invocation *i : *list)
        if (dictionary *one = invocation_todictionary(i)) {
            atom a;
            atom_setobj(&a, one);
            items.push_back(a);
        }
    // The array takes the invocation dictionaries over; an empty list is
    // still written, as an empty array.
    atomarray *array = atomarray_new(qlong(items.size()), items.empty() ? nullptr : items.data());
    // Without an array nothing has taken the dictionaries over, so they are freed here and the key
    // is not written.
    if (!array) {
        for (atom &a : items)
            object_free(a.a_w.w_obj);
        return;
    }
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    dictionary_appendatomarray(d, key, &array->a_ob);
}

// The category is not written, so a command read back has the empty one that undoable_command_new
// sets.
void undoable_command_appendtodictionary(undoable_command *x, dictionary *d) {
    if (!x || !d)
        return;
    dictionary_appendstring(d, gensym("name"), x->c_name);
    dictionary_appendlong(d, gensym("serialnumber"), x->c_serial);
    undoable_command_appendlisttodictionary(x->c_do, gensym("do_invocations"), d);
    undoable_command_appendlisttodictionary(x->c_undo, gensym("undo_invocations"), d);
}

invlist *undoable_command_newlist_fromatoms(qlong argc, atom *argv, object *target) {
    auto *list = new (std::nothrow) invlist;
    if (!list)
        return nullptr;
    for (qlong i = 0; argv && i < argc; i++) {
        if (argv[i].a_type != ATOM_OBJ || !argv[i].a_w.w_obj ||
            object_classname(argv[i].a_w.w_obj) != gensym("dictionary"))
            continue;
        auto *d = reinterpret_cast<dictionary *>(argv[i].a_w.w_obj);
        symbol *message = nullptr;
        if (dictionary_getsym(d, gensym("message"), &message) != 0 || !message)
            continue;
        qlong count = 0, cloned = 0;
        atom *args = nullptr, *copies = nullptr;
        if (dictionary_hasentry(d, gensym("arguments")))
            dictionary_getatoms(d, gensym("arguments"), &count, &args);
        // The arguments are cloned because an invocation owns its object arguments, while the
        // originals stay with the dictionary being read.
        if (count > 0 && cloneatoms(count, args, &cloned, &copies) != 0)
            continue;
        invocation *one = invocation_new(target, message, cloned, copies);
        // invocation_new has copied the atoms and taken over the objects among them, so just the
        // array itself is freed.
        if (copies)
            sysmem_freeptr(copies);
        if (one)
            list->push_back(one);
    }
    return list;
}

undoable_command *undoable_command_new_fromdictionary(dictionary *d, object *target) {
    if (!d)
        return nullptr;
    undoable_command *x = undoable_command_new(getname(d));
    if (!x)
        return nullptr;
    qlong serial = 0;
    dictionary_getlong(d, gensym("serialnumber"), &serial);
    x->c_serial = serial;
    struct {
        const char *key;
        invlist **list;
    } lists[] = {{"do_invocations", &x->c_do}, {"undo_invocations", &x->c_undo}};
    for (auto &one : lists) {
        qlong count = 0;
        atom *items = nullptr;
        if (dictionary_getatoms(d, gensym(one.key), &count, &items) != 0 || count <= 0)
            continue;
        // The list is replaced only once a new one exists. With a missing key or a failed
        // allocation the command keeps its empty list, so neither list pointer becomes null.
        if (invlist *read = undoable_command_newlist_fromatoms(count, items, target)) {
            free_list(*one.list);
            *one.list = read;
        }
    }
    return x;
}

} // extern "C"
