/*
** core/attributes/attr_freeze.cpp
** Frozen attributes: an object's attribute can be frozen at the value it
** has, kept in the properties "freezevalue" and "frozen" of the object's
** own copy, so that what is saved stays put while the live value moves.
** Thawing keeps the frozen value; freezing again takes the new one.
*/
#include "core/attributes/attr_prop_internal.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"

using namespace qor;

extern "C" {

qerr object_attr_freeze(void *x, symbol *attrname, qlong flag) {
    object *attr = x ? object_attr_get(x, attrname) : nullptr;
    if (!attr)
        return QERR_GENERIC;
    const PropSymbols &k = prop_syms();
    SourceAtoms value;
    if (object_attr_get(attr, k.frozen)) {
        if (object_attr_setlong(attr, k.frozen, flag) != QERR_NONE)
            return QERR_GENERIC;
        if (flag) {
            object_attr_getvalueof(x, attrname, &value.count, &value.atoms);
            object_attr_setvalueof(attr, k.freezevalue, value.count, value.atoms);
        }
    } else {
        if (!flag)
            return QERR_GENERIC;
        object_attr_getvalueof(x, attrname, &value.count, &value.atoms);
        atom frozen;
        atom_setlong(&frozen, flag);
        if (object_attr_addattr_atoms(x, attrname, k.freezevalue, k.atom_type, 0, value.count,
                                      value.atoms) != QERR_NONE ||
            object_attr_addattr_atoms(x, attrname, k.frozen, k.char_type, 0, 1, &frozen) !=
                QERR_NONE)
            return QERR_GENERIC;
    }
    object_notify(x, k.attr_freeze, attr);
    return QERR_NONE;
}

qerr object_attr_getvalueof_frozen(void *x, symbol *attrname, qlong frozenonly, qlong *argc,
                                   atom **argv) {
    object *attr = x ? object_attr_get(x, attrname) : nullptr;
    if (!attr)
        return QERR_GENERIC;
    const PropSymbols &k = prop_syms();
    if (object_attr_getlong(attr, k.frozen))
        return object_attr_getvalueof(attr, k.freezevalue, argc, argv);
    if (frozenonly)
        return QERR_GENERIC;
    return object_attr_getvalueof(x, attrname, argc, argv);
}

} // extern "C"
