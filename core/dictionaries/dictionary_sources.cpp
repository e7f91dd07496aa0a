/*
** core/dictionaries/dictionary_sources.cpp — values that come from elsewhere: the
** atoms of a message buffer, and attribute values of objects, stored into
** a dictionary or set from it (with the class prototype as fallback).
*/
#include "core/dictionaries/dictionary_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

using namespace qor;

extern "C" {

qerr dictionary_appendbinbuf(dictionary *d, symbol *key, void *binbuf) {
    if (!d || !key || !binbuf)
        return QERR_GENERIC;
    qlong count = 0;
    atom *atoms = nullptr;
    if (atom_setbinbuf(&count, &atoms, static_cast<struct binbuf *>(binbuf)) != 0 || count <= 0) {
        sysmem_freeptr(atoms);
        return QERR_GENERIC;
    }
    qerr r = dictionary_appendatoms(d, key, count, atoms);
    sysmem_freeptr(atoms);
    return r;
}

qerr dictionary_appendattribute(dictionary *d, symbol *key, symbol *attrname, object *x) {
    return dictionary_appendattribute_frozen(d, key, attrname, x, 0);
}

// With frozen set, an attribute frozen on x is written with the value it
// was frozen at, so a document keeps what its author wrote while the live
// value follows the load arguments.
qerr dictionary_appendattribute_frozen(dictionary *d, symbol *key, symbol *attrname, object *x,
                                       qlong frozen) {
    if (!d || !key || !x)
        return QERR_GENERIC;
    object *attr = object_attr_get(x, attrname);
    if (!attr)
        return QERR_GENERIC;
    qlong count = 0;
    atom *atoms = nullptr;
    qerr r = frozen ? object_attr_getvalueof_frozen(x, attrname, 0, &count, &atoms)
                    : object_attr_getvalueof(x, attrname, &count, &atoms);
    if (atoms && count > 0) {
        if (count >= 2 || object_is_named(attr, gensym("attr_offset_array")))
            dictionary_appendatoms_flags(d, key, count, atoms, DICTIONARY_ENTRY_CLONED);
        else
            dictionary_appendatom_flags(d, key, atoms, DICTIONARY_ENTRY_CLONED);
    }
    sysmem_freeptr(atoms);
    return r;
}

qerr dictionary_getattribute(dictionary *d, symbol *key, symbol *attrname, object *x) {
    if (!x)
        return QERR_GENERIC;
    qlong count = 0;
    atom *atoms = nullptr;
    if (!d || dictionary_getatoms(d, key, &count, &atoms) != 0) {
        qorclass *c = object_class(x);
        auto *prototype =
            c ? static_cast<dictionary *>(class_extra_lookup(c, dictionary_symbols().prototype))
              : nullptr;
        if (!prototype || dictionary_getatoms(prototype, key, &count, &atoms) != 0)
            return QERR_GENERIC;
    }
    return object_attr_setvalueof(x, attrname, count, atoms);
}

} // extern "C"
