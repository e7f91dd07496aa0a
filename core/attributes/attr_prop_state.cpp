/*
** core/attributes/attr_prop_state.cpp
** Per-object states of attributes kept outside the attribute: disabled
** (a table in the object's extension that decides once it exists),
** invisible (a property of the attribute), the enabled items of an
** enumeration; argument placeholders replaced from the patcher; and the
** do-nothing accessors of obsolete attributes and messages.
*/
#include "core/attributes/attr_internal.h"
#include "core/attributes/attr_prop_internal.h"
#include "core/objects/obex_services.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"

namespace qor {
namespace {

// Two of these states live in the object's extension under reserved symbols: a hashtab of disabled
// flags and a dictionary of enabled enumeration items, both created by the first write and not by
// reads. Invisibility is written into the attribute object itself, so that attribute must first be
// the object's own. The setters for disabled and invisible store first and then notify, so a
// listener that queries the state finds the new value. This constant is the slot count given to a
// new disabled table.
constexpr qlong kDisabledSlots = 3;

hashtab *disabled_table(void *x) {
    hashtab *table = nullptr;
    object_obex_lookup(x, prop_syms().disabledattrs, reinterpret_cast<void **>(&table));
    return table;
}

hashtab *disabled_table_enforce(void *x) {
    if (hashtab *table = disabled_table(x))
        return table;
    hashtab *table = hashtab_new(kDisabledSlots);
    if (!table)
        return nullptr;
    // The entries are plain numbers, not objects, so the table is flagged as data before it is
    // attached.
    hashtab_flags(table, HASHTAB_DATA);
    // If the store fails, the extension has not taken the table, and it must be freed here.
    if (object_obex_store(x, prop_syms().disabledattrs, table) != QERR_NONE) {
        object_free(table);
        return nullptr;
    }
    return table;
}

dictionary *enum_dictionary(void *x) {
    dictionary *d = nullptr;
    object_obex_lookup(x, prop_syms().enumenabled, reinterpret_cast<void **>(&d));
    return d;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr object_attr_setdisabled(void *x, symbol *attrname, qlong flag) {
    object *attr = x ? object_attr_get(x, attrname) : nullptr;
    if (!attr)
        return QERR_GENERIC;
    hashtab *table = disabled_table_enforce(x);
    if (!table)
        return QERR_GENERIC;
    // A 0 is stored too, not removed: once the table exists, object_attr_getdisabled no longer
    // asks the attribute's own property.
    hashtab_storelong(table, attrname, flag ? 1 : 0);
    object_notify(x, prop_syms().attr_setdisabled, attr);
    return QERR_NONE;
}

qlong object_attr_getdisabled(void *x, symbol *attrname) {
    if (!x)
        return 0;
    hashtab *table = disabled_table(x);
    // A user-interface object without a table of its own answers with the table of the object it
    // holds, if there is one.
    if (!table && class_is_ui(object_class(x)))
        if (object *held = attr_box_held_object(x))
            table = disabled_table(held);
    // The table decides for every name, even those it lacks. If disabling "a" created it, then "b"
    // answers 0 although its attribute may carry a disabled property of 1.
    if (table) {
        qlong value = 0;
        return hashtab_lookuplong(table, attrname, &value) == QERR_NONE && value ? 1 : 0;
    }
    return object_attr_attr_getlong(x, attrname, prop_syms().disabled) ? 1 : 0;
}

qerr object_attr_setinvisible(void *x, symbol *attrname, qlong flag) {
    // The property is written into the attribute found: never into one
    // that other objects share.
    if (x && object_attr_isshared(x, attrname) && object_attr_enforcelocal(x, attrname) != QERR_NONE)
        return QERR_GENERIC;
    // Looked up only after the local copy was enforced, so that the copy is found and not the
    // shared attribute.
    object *attr = x ? object_attr_get(x, attrname) : nullptr;
    if (!attr)
        return QERR_GENERIC;
    const PropSymbols &k = prop_syms();
    // An existing property is overwritten; a missing one is added as a char property with the flag
    // as its value.
    qerr result =
        object_attr_get(attr, k.invisible)
            ? object_attr_setlong(attr, k.invisible, flag)
            : object_attr_addattr_format(x, attrname, k.invisible, k.char_type, 0, "x", flag);
    if (result != QERR_NONE)
        return QERR_GENERIC;
    object_notify(x, k.attr_setinvisible, attr);
    return QERR_NONE;
}

qerr object_attr_setenumenabled(void *x, symbol *attrname, qlong argc, atom *argv) {
    if (!x)
        return QERR_GENERIC;
    // One dictionary serves all attributes of the object, with the attribute's name as the key.
    dictionary *d = enum_dictionary(x);
    if (!d) {
        d = dictionary_new();
        if (!d)
            return QERR_GENERIC;
        if (object_obex_store(x, prop_syms().enumenabled, d) != QERR_NONE) {
            object_free(d);
            return QERR_GENERIC;
        }
    }
    return dictionary_appendatoms(d, attrname, argc, argv);
}

// Without a dictionary the answer is QERR_GENERIC and the caller's argc and argv stay as they
// were.
qerr object_attr_getenumenabled(void *x, symbol *attrname, qlong *argc, atom **argv) {
    dictionary *d = x ? enum_dictionary(x) : nullptr;
    return d ? dictionary_copyatoms(d, attrname, argc, argv) : qerr(QERR_GENERIC);
}

// Rewrites argv in place. Fails only when x is null or has no patcher in its extension; a null
// argv is accepted and nothing is replaced.
qerr object_replaceargs(void *x, qlong argc, atom *argv, char marker, qlong keep) {
    void *patcher = nullptr;
    if (!x || object_obex_lookup(x, prop_syms().patcher, &patcher) != QERR_NONE || !patcher)
        return QERR_GENERIC;
    SourceAtoms args;
    // Unreadable arguments are no error: the count is forced to 0 and each atom still goes through
    // atom_replacearg, with an empty argument list.
    if (object_attr_getvalueof(patcher, prop_syms().arguments, &args.count, &args.atoms) !=
        QERR_NONE)
        args.count = 0;
    for (qlong i = 0; argv && i < argc; i++)
        atom_replacearg(&argv[i], args.count, args.atoms, marker, keep, 0);
    return QERR_NONE;
}

// Reports success with no values and a null array, so a caller that reads or frees the result has
// nothing to handle.
qerr object_attr_obsolete_getter(void *, object *, qlong *argc, atom **argv) {
    if (argc)
        *argc = 0;
    if (argv)
        *argv = nullptr;
    return QERR_NONE;
}

qerr object_attr_obsolete_setter(void *, object *, qlong, atom *) { return QERR_NONE; }

void object_method_obsolete(void *, symbol *, qlong, atom *) {}

} // extern "C"
