/*
** files/json/json_reader_stack.cpp
** The JSON reader's parse stack: one entry (class "jsonreader_stack_entry")
** per open construct, holding the atoms read inside it until the construct
** closes and becomes a value of the entry below.
*/
#include "core/classes/class_record.h"
#include "files/json/json_reader_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <mutex>

namespace qor {
namespace {

// Keeps what an unfinished parse has read and hands each closed construct to the one around it.
// Entries are linked through e_below into two lists, the open ones in r_stack and the reusable
// ones in r_spare. A popped key goes to r_key, the push of a JSONMODE_DICTVALUE entry copies it
// from there, and the pop of that entry adds key and value to the dictionary below. An object
// leaves its entry only once another holder has it, so after a failure jsonreader_stack_clear can
// still free it. jsonreader_entry_initclass has to run before the first push.
constexpr qlong kEntryStartAtoms = 8;

// Null until make_entry_class succeeds; jsonreader_push then has no way to make entries and
// answers null.
qorclass *s_entry_class;

void *entry_new() {
    auto *e = static_cast<jsonreader_stack_entry *>(object_alloc(s_entry_class));
    if (!e)
        return nullptr;
    e->e_reader = nullptr;
    e->e_mode = JSONMODE_UNKNOWN;
    e->e_argc = 0;
    e->e_below = nullptr;
    e->e_argv = static_cast<atom *>(sysmem_newptr(kEntryStartAtoms * sizeof(atom)));
    // A live entry never has capacity 0, which jsonreader_append relies on: doubling 0 would give
    // no room.
    e->e_capacity = e->e_argv ? kEntryStartAtoms : 0;
    if (!e->e_argv) {
        object_free(e);
        return nullptr;
    }
    return e;
}

// Lets go of the atom array only; objects named by its atoms need free_objects_of first.
void entry_free(jsonreader_stack_entry *e) {
    if (e->e_argv)
        sysmem_freeptr(e->e_argv);
    e->e_argv = nullptr;
}

void make_entry_class() {
    qorclass *c = class_new("jsonreader_stack_entry", as_method(entry_new), as_method(entry_free),
                            sizeof(jsonreader_stack_entry), nullptr, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    s_entry_class = c;
}

void free_objects_of(jsonreader_stack_entry *e) {
    for (qlong i = 0; i < e->e_argc; i++)
        if (e->e_argv[i].a_type == ATOM_OBJ && e->e_argv[i].a_w.w_obj)
            object_free(e->e_argv[i].a_w.w_obj);
    // Forgets the freed objects, so that a second call finds nothing to free.
    e->e_argc = 0;
}

// The popped entry waits for the next push of this parse.
void unlink_top(jsonreader *r) {
    // Needs a non-empty stack. Setting e_argc to 0 drops the atoms without freeing objects, so the
    // pop functions move them out first; the array keeps its grown capacity for the next use.
    jsonreader_stack_entry *e = r->r_stack;
    r->r_stack = e->e_below;
    e->e_argc = 0;
    e->e_below = r->r_spare;
    r->r_spare = e;
}

bool pop_key(jsonreader *r, jsonreader_stack_entry *e) {
    if (e->e_argc >= 1 && e->e_argv[0].a_type == ATOM_SYM)
        r->r_key = e->e_argv[0].a_w.w_sym;
    return true;
}

bool pop_dictvalue(jsonreader_stack_entry *e) {
    jsonreader_stack_entry *below = e->e_below;
    // The entry below must hold its dictionary as atom 0, since that is where the value goes.
    if (!below || below->e_mode != JSONMODE_DICTIONARY || below->e_argc < 1 ||
        below->e_argv[0].a_type != ATOM_OBJ) {
        cpost("jsonreader_pop: MODE_OBJECT: e1 is not an obj!");
        return false;
    }
    auto *d = reinterpret_cast<dictionary *>(below->e_argv[0].a_w.w_obj);
    // Atom 0 is the key and atom 1 the value; with the key alone, a zeroed atom is stored.
    atom value{};
    if (e->e_argc >= 2)
        value = e->e_argv[1];
    if (e->e_argc < 1 || e->e_argv[0].a_type != ATOM_SYM ||
        dictionary_appendatom(d, e->e_argv[0].a_w.w_sym, &value) != 0)
        return false;
    e->e_argc = 0; // the dictionary has the value now
    return true;
}

bool pop_dictionary(jsonreader_stack_entry *e) {
    jsonreader_stack_entry *below = e->e_below;
    if (!below)
        return false;
    if (e->e_argc != 1)
        cpost("jsonreader_pop: MODE_DICTIONARY: argc not 1!");
    // If the third append fails, i is 2 and the two atoms already added below are taken off again.
    for (qlong i = 0; i < e->e_argc; i++) {
        if (!jsonreader_append(below, e->e_argv[i])) {
            below->e_argc -= i; // each object stays held by one entry only
            return false;
        }
    }
    e->e_argc = 0;
    return true;
}

bool pop_array(jsonreader_stack_entry *e) {
    jsonreader_stack_entry *below = e->e_below;
    if (!below)
        return false;
    atomarray *made = atomarray_new(e->e_argc, e->e_argv);
    if (made && made->a_count != e->e_argc) { // made without room for the atoms
        object_free(made);
        made = nullptr;
    }
    if (!made)
        return false;
    // Ownership passes here, after the count check: before it the entry still holds the objects,
    // after it the array does, and e_argc is cleared so that they are not freed twice.
    atomarray_flags(made, ATOMARRAY_OWNS_OBJECTS);
    e->e_argc = 0;
    atom a;
    atom_setobj(&a, made);
    if (jsonreader_append(below, a))
        return true;
    object_free(made);
    return false;
}

} // namespace

void jsonreader_entry_initclass() {
    static std::once_flag once;
    std::call_once(once, make_entry_class);
}

// Doubles the room when full, 8 to 16 to 32. A failed resize leaves the entry as it was. The atom
// must not lie in the entry's own array, which the resize may move.
bool jsonreader_append(jsonreader_stack_entry *e, const atom &a) {
    if (e->e_argc == e->e_capacity) {
        qlong capacity = e->e_capacity * 2;
        auto *grown = static_cast<atom *>(sysmem_resizeptr(e->e_argv, capacity * sizeof(atom)));
        if (!grown)
            return false;
        e->e_argv = grown;
        e->e_capacity = capacity;
    }
    e->e_argv[e->e_argc++] = a;
    return true;
}

jsonreader_stack_entry *jsonreader_push(jsonreader *r, qlong mode) {
    jsonreader_stack_entry *e = r->r_spare;
    if (e)
        r->r_spare = e->e_below;
    else if (!s_entry_class || !(e = static_cast<jsonreader_stack_entry *>(entry_new())))
        return nullptr;
    e->e_reader = r;
    e->e_mode = mode;
    e->e_argc = 0;
    e->e_below = r->r_stack;
    r->r_stack = e;
    // The key is saved as atom 0 because nested keys overwrite r_key: in {"a":{"b":1}} the outer
    // entry still has "a" after "b" is read. The key's entry must therefore be popped before this
    // push.
    if (mode == JSONMODE_DICTVALUE) {
        atom key;
        atom_setsym(&key, r->r_key);
        jsonreader_append(e, key); // an empty entry has room for eight
    }
    return e;
}

// On false the entry stays on top with its mode, whether the mode did not match or the hand-over
// failed.
bool jsonreader_pop(jsonreader *r, qlong mode) {
    jsonreader_stack_entry *e = r->r_stack;
    if (!e || e->e_mode != mode)
        return false;
    bool popped = true;
    switch (mode) {
    case JSONMODE_KEY: popped = pop_key(r, e); break;
    case JSONMODE_DICTVALUE: popped = pop_dictvalue(e); break;
    case JSONMODE_DICTIONARY: popped = pop_dictionary(e); break;
    case JSONMODE_ARRAY: popped = pop_array(e); break;
    default: break;
    }
    if (popped)
        unlink_top(r);
    return popped;
}

void jsonreader_stack_clear(jsonreader *r, bool free_objects) {
    // Walks pointers to the two list heads, so both end up null; the head moves on before its
    // entry is freed, as e_below goes with it.
    for (jsonreader_stack_entry **list : {&r->r_stack, &r->r_spare}) {
        while (jsonreader_stack_entry *e = *list) {
            *list = e->e_below;
            if (free_objects)
                free_objects_of(e);
            object_free(e);
        }
    }
}

} // namespace qor
