/*
** files/loading/nametab_help.cpp
** The help categories: class names, first words of box text, patcher tags
** and general help names each lead to categories, and a category to the
** help files and items it offers; the general help topics of a box.
*/
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/nametab.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <string>

namespace {

// Tables of categories are made on first use with this many slots.
constexpr qlong kSlots = 9;

// Each value is an index into g_help. The first four tables lead from a key to categories, the
// last two from a category to its files and items. kTables sizes the array and has to stay last.
enum Table { kClassname, kText, kTag, kGeneral, kHelpfiles, kHelpitems, kTables };
// A slot stays null until something is defined in it. Lookups test for null instead of calling
// table(), so asking for help creates nothing.
hashtab *g_help[kTables] = {};

hashtab *table(Table t) {
    if (!g_help[t])
        g_help[t] = hashtab_new(kSlots);
    return g_help[t];
}


// Appends the symbols stored under key in the order they were defined. A null list, a table not
// yet made or an unknown key adds nothing.
void append_all(Table t, symbol *key, linklist *out) {
    void *found = nullptr;
    if (!out || !g_help[t] || hashtab_lookup(g_help[t], key, &found) != QERR_NONE || !found)
        return;
    auto *array = static_cast<atomarray *>(found);
    for (qlong i = 0, n = atomarray_getsize(array); i < n; i++) {
        atom a;
        if (atomarray_getindex(array, i, &a) == QERR_NONE)
            linklist_append(out, atom_getsym(&a));
    }
}

// Every category the key leads to in the table adds its entries.
void append_categories(Table t, symbol *key, linklist *a, linklist *b) {
    void *found = nullptr;
    if (!key || !g_help[t] || hashtab_lookup(g_help[t], key, &found) != QERR_NONE || !found)
        return;
    // The cast holds because nametab_appendsym, the one writer of these tables, stores atomarrays
    // in them.
    auto *array = static_cast<atomarray *>(found);
    for (qlong i = 0, n = atomarray_getsize(array); i < n; i++) {
        atom category;
        if (atomarray_getindex(array, i, &category) == QERR_NONE)
            nametab_entriesforcategory(atom_getsym(&category), a, b);
    }
}

bool answers(object *x, const char *selector) { return zgetfn(x, gensym(selector)) != nullptr; }

// The box text: its text field's when it has one, else its "text".
std::string box_text(object *box) {
    auto *field = static_cast<object *>(object_attr_getobj(box, gensym("textfield")));
    if (field && answers(field, "gettextptr")) {
        char *text = nullptr;
        qlong size = 0;
        object_method(field, gensym("gettextptr"), &text, &size);
        return text ? std::string(text) : std::string();
    }
    // Reached when there is no text field or it lacks gettextptr. A field whose text is null
    // counts as empty and does not fall back to this.
    symbol *text = object_attr_getsym(box, gensym("text"));
    return text ? text->name : "";
}

// At most 1,023 characters, up to the first blank, tab or line end.
symbol *first_word(const std::string &text) {
    // Without a blank, find_first_of gives npos, which min turns into 1,023, and substr stops at
    // the end of a shorter text. "metro 500" gives an end of 5 and the symbol metro; a leading
    // blank gives the empty symbol.
    const size_t end = std::min(text.find_first_of(" \t\r\n"), size_t(1023));
    return gensym(text.substr(0, end).c_str());
}

// The block comes from sysmem_newptr and passes to the caller of nametab_generalhelpforbox, who
// has to free it. Null when there is no memory.
symbol **as_array(linklist *list, qlong count) {
    auto *out = static_cast<symbol **>(sysmem_newptr(count * qlong(sizeof(symbol *))));
    for (qlong i = 0; out && i < count; i++)
        out[i] = static_cast<symbol *>(linklist_getindex(list, i));
    return out;
}

} // namespace

extern "C" {

// Gathers files and items in two parallel lists, class name first, then hands them out as arrays.
// The outputs are cleared before any check, so an early return leaves a count of 0 and null
// arrays. A category reached from two sources is listed twice.
void nametab_generalhelpforbox(object *box, qlong *count, symbol ***files, symbol ***items) {
    if (count)
        *count = 0;
    if (files)
        *files = nullptr;
    if (items)
        *items = nullptr;
    if (!box || !count)
        return;
    linklist *a = linklist_new(), *b = linklist_new();
    if (!a || !b) {
        if (a)
            object_free(a);
        if (b)
            object_free(b);
        return;
    }
    // The lists hold symbols, which are never freed.
    linklist_flags(a, LINKLIST_REFERENCE);
    linklist_flags(b, LINKLIST_REFERENCE);
    auto *held = static_cast<object *>(object_attr_getobj(box, gensym("object")));
    object *obj = held ? held : box;
    append_categories(kClassname, object_classname(obj), a, b);
    if (obj != box && g_help[kGeneral] && answers(obj, "generalhelpname")) {
        symbol *name = nullptr;
        object_method(obj, gensym("generalhelpname"), &name);
        append_categories(kGeneral, name, a, b);
    }
    // gensym gives one symbol per string, so comparing pointers compares names. The class tested
    // is the box's own, not that of the object it holds.
    if (g_help[kText] && object_classname(box) == gensym("newobj"))
        append_categories(kText, first_word(box_text(box)), a, b);
    if (g_help[kTag] && jpatcher_is_patcher(obj)) {
        // The whole value is one key: "a b" is not split and matches only a category defined under
        // "a b".
        symbol *tags = object_attr_getsym(obj, gensym("tags"));
        if (tags && tags->name[0])
            append_categories(kTag, tags, a, b);
    }
    *count = linklist_getsize(a);
    // The count is taken from the file list and used for both arrays, which relies on files and
    // items having been added in pairs.
    if (*count) {
        if (files)
            *files = as_array(a, *count);
        if (items)
            *items = as_array(b, *count);
    }
    object_free(a);
    object_free(b);
}

// Adds value at the end of the key's array, or starts an array for a new key. Repeated values are
// kept. A null t does nothing, which covers a table that could not be made.
void nametab_appendsym(hashtab *t, symbol *key, symbol *value) {
    if (!t || !key || !value)
        return;
    atom a;
    atom_setsym(&a, value);
    void *found = nullptr;
    if (hashtab_lookup(t, key, &found) == QERR_NONE && found) {
        auto *array = static_cast<atomarray *>(found);
        qlong n = 0;
        atom *atoms = nullptr;
        if (atomarray_copyatoms(array, &n, &atoms) != QERR_NONE)
            return;
        // The array is rebuilt one atom longer: with n = 2 there is room for 3, slots 0 and 1 are
        // copied and the new value goes in slot 2. Without memory the stored array stays as it
        // was.
        auto grown = static_cast<atom *>(sysmem_newptr((n + 1) * qlong(sizeof(atom))));
        if (grown) {
            for (qlong i = 0; i < n; i++)
                grown[i] = atoms[i];
            grown[n] = a;
            atomarray_setatoms(array, n + 1, grown);
            sysmem_freeptr(grown);
        }
        sysmem_freeptr(atoms);
        return;
    }
    if (atomarray *array = atomarray_new(1, &a))
        hashtab_store(t, key, array);
}

void nametab_defineclassnamehelpcategory(symbol *classname, symbol *category) {
    nametab_appendsym(table(kClassname), classname, category);
}

// The word is matched against the result of first_word, so one containing a blank would never be
// found.
void nametab_definetexthelpcategory(symbol *word, symbol *category) {
    nametab_appendsym(table(kText), word, category);
}

void nametab_definetaghelpcategory(symbol *tag, symbol *category) {
    nametab_appendsym(table(kTag), tag, category);
}

void nametab_definegeneralhelpcategory(symbol *helpname, symbol *category) {
    nametab_appendsym(table(kGeneral), helpname, category);
}

// All three are checked up front because nametab_appendsym would skip just the null one, and the
// files and items after it would no longer pair up.
void nametab_definehelpnameforcategory(symbol *category, symbol *helpfile, symbol *helpitem) {
    if (!category || !helpfile || !helpitem)
        return;
    // The two tables are filled in step, so the n-th file goes with the
    // n-th item.
    nametab_appendsym(table(kHelpfiles), category, helpfile);
    nametab_appendsym(table(kHelpitems), category, helpitem);
}

void nametab_entriesforcategory(symbol *category, linklist *a, linklist *b) {
    append_all(kHelpfiles, category, a);
    append_all(kHelpitems, category, b);
}

} // extern "C"
