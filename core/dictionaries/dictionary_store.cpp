/*
** core/dictionaries/dictionary_store.cpp — storing values: the one store rule (an
** existing key takes the value in place, keeping its position; a new key is
** appended), and the typed appends built on it.
*/
#include "core/containers/container_notify.h"
#include "core/dictionaries/dictionary_index.h"
#include "core/dictionaries/dictionary_internal.h"
#include "core/memory/sysmem_arena.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace qor {
namespace {

// Takes the value into the key's existing entry. The old value comes back
// for release after every lock is given back.
bool replace_value(dictionary *d, symbol *key, const atom &value, qlong flags, atom *old,
                   qlong *oldflags) {
    return dictionary_visit(d, key, false, [&](dictionary_entry *e) {
        *old = e->e_value;
        *oldflags = e->e_flags;
        e->e_value = value;
        e->e_flags = flags;
    });
}

// The index learns the key before the table announces it, so that a
// client writing back from the announcement has the last word there too.
qerr append_entry(dictionary *d, symbol *key, const atom &value, qlong flags, IndexWrite &index) {
    index.store(key, value);
    qerr stored = QERR_GENERIC;
    bool ordered = false;
    dictionary_entry *e = nullptr;
    {
        // The entry, its table entry, bucket and both list elements are
        // carved side by side; the table's announcement is not.
        ArenaScope carving(dictionary_index_arena(d->d_table));
        e = dictionary_entry_new(key, &value);
        if (e) {
            e->e_flags = flags;
            stored = hashtab_store(d->d_table, key, e);
            ordered = stored == 0 && linklist_append(d->d_order, e) >= 0;
        }
    }
    if (!e) {
        index.remove(key);
        return QERR_GENERIC;
    }
    if (ordered)
        return 0;
    if (stored == 0)
        hashtab_chuckkey(d->d_table, key);
    index.remove(key);
    e->e_value = atom{}; // the caller keeps what it tried to store
    object_free(e);
    return QERR_GENERIC;
}

bool same_object(const atom &a, const atom &b) {
    return a.a_type == ATOM_OBJ && b.a_type == ATOM_OBJ && a.a_w.w_obj == b.a_w.w_obj;
}

// cloneatoms leaves an object it cannot clone shared with the caller; the
// array that will own its objects must not hold it, so its place is a null
// object, as in every other copy of this family.
void drop_shared_objects(qlong n, const atom *source, atom *copy) {
    for (qlong i = 0; i < n; i++)
        if (copy[i].a_type == ATOM_OBJ && copy[i].a_w.w_obj && source[i].a_type == ATOM_OBJ &&
            copy[i].a_w.w_obj == source[i].a_w.w_obj)
            atom_setobj(copy + i, nullptr);
}

const char *class_name_or_null(void *x) { return x ? object_classname(x)->name : "<NULL>"; }

} // namespace

qerr dictionary_store(dictionary *d, symbol *key, const atom &value, qlong flags) {
    if (!d || !key || !d->d_table || !d->d_order)
        return QERR_GENERIC;
    atom old{};
    qlong oldflags = 0;
    {
        DictionaryEdit edit(d);
        // No other writer is about while the edit lock is held, so a key
        // the index does not know is not in the table either.
        atom seen;
        bool known = dictionary_index_read(d->d_table, key, &seen) != IndexAnswer::absent;
        IndexWrite index(d->d_table);
        if (!known || !replace_value(d, key, value, flags, &old, &oldflags))
            return append_entry(d, key, value, flags, index); // the table announces it
        index.store(key, value);
    }
    container_notify(d->d_table, dictionary_symbols().entry_new, key);
    // The entry already held this very object: it stays, whatever the flags.
    if (!same_object(old, value))
        entry_release(old, oldflags);
    return 0;
}

} // namespace qor

using namespace qor;

extern "C" {

qerr dictionary_appendatom_flags(dictionary *d, symbol *key, const atom *value, qlong flags) {
    if (!value)
        return QERR_GENERIC;
    atom stored = *value;
    if (flags == DICTIONARY_ENTRY_CLONED && value->a_type == ATOM_OBJ) {
        void *clone = object_clone(value->a_w.w_obj);
        if (clone) {
            atom_setobj(&stored, clone);
            qerr r = dictionary_store(d, key, stored, flags);
            if (r != 0)
                object_free(clone);
            return r;
        }
        cpost("dictionary_appendatom_flags: non-clonable object; class is %s",
              class_name_or_null(value->a_w.w_obj));
        flags = DICTIONARY_ENTRY_REFERENCE;
    }
    return dictionary_store(d, key, stored, flags);
}

qerr dictionary_appendatom(dictionary *d, symbol *key, const atom *value) {
    return dictionary_appendatom_flags(d, key, value, 0);
}

qerr dictionary_appendlong(dictionary *d, symbol *key, qlong value) {
    atom a;
    atom_setlong(&a, value);
    return dictionary_store(d, key, a, 0);
}

qerr dictionary_appendfloat(dictionary *d, symbol *key, double value) {
    atom a;
    atom_setfloat(&a, value);
    return dictionary_store(d, key, a, 0);
}

qerr dictionary_appendsym(dictionary *d, symbol *key, symbol *value) {
    atom a;
    atom_setsym(&a, value);
    return dictionary_store(d, key, a, 0);
}

qerr dictionary_appendobject(dictionary *d, symbol *key, object *value) {
    return dictionary_appendobject_flags(d, key, value, 0);
}

qerr dictionary_appendobject_flags(dictionary *d, symbol *key, object *value, qlong flags) {
    atom a;
    atom_setobj(&a, value);
    return dictionary_appendatom_flags(d, key, &a, flags);
}

qerr dictionary_appendstring(dictionary *d, symbol *key, const char *text) {
    if (!d || !key)
        return QERR_GENERIC;
    const DictionarySymbols &s = dictionary_symbols();
    auto *str = static_cast<object *>(object_new(s.nobox, s.string, text ? text : ""));
    if (!str)
        return QERR_GENERIC;
    atom a;
    atom_setobj(&a, str);
    qerr r = dictionary_store(d, key, a, 0);
    if (r != 0)
        object_free(str);
    return r;
}

qerr dictionary_appendatomarray(dictionary *d, symbol *key, object *array) {
    if (!object_is_named(array, dictionary_symbols().atomarray))
        return QERR_GENERIC;
    atom a;
    atom_setobj(&a, array);
    return dictionary_store(d, key, a, 0);
}

qerr dictionary_appenddictionary(dictionary *d, symbol *key, object *dict) {
    if (!object_is_named(dict, dictionary_symbols().dictionary))
        return QERR_GENERIC;
    atom a;
    atom_setobj(&a, dict);
    return dictionary_store(d, key, a, 0);
}

qerr dictionary_appendatoms(dictionary *d, symbol *key, qlong count, const atom *atoms) {
    return dictionary_appendatoms_flags(d, key, count, atoms, 0);
}

qerr dictionary_appendatoms_flags(dictionary *d, symbol *key, qlong count, const atom *atoms,
                                  qlong flags) {
    if (!d || !key || count <= 0 || !atoms)
        return QERR_GENERIC;
    qlong n = 0;
    atom *copy = nullptr;
    qerr r = flags == DICTIONARY_ENTRY_CLONED ? cloneatoms(count, atoms, &n, &copy)
                                              : copyatoms(count, atoms, &n, &copy);
    if (r != 0 || !copy)
        return QERR_GENERIC;
    if (flags == DICTIONARY_ENTRY_CLONED)
        drop_shared_objects(n, atoms, copy);
    atomarray *array = atomarray_new(n, copy);
    sysmem_freeptr(copy);
    if (!array)
        return QERR_GENERIC;
    if (!entry_holds_reference(flags))
        atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    r = dictionary_appendatomarray(d, key, &array->a_ob);
    if (r != 0) {
        if (flags != DICTIONARY_ENTRY_CLONED)
            atomarray_flags(array, 0); // the caller's objects stay the caller's
        object_free(array);
    }
    return r;
}

} // extern "C"
