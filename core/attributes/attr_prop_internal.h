/*
** core/attributes/attr_prop_internal.h
** What the attribute-property files share: atoms gathered from a source
** and freed when they go out of scope, the property names they read and
** write, and the va_list forms behind the variadic format functions.
*/
#pragma once

#include "qor/attrprops.h"
#include "qor/sysmem.h"

#include <cstdarg>

namespace qor {

/* Atoms a source hands over in a block of their own. */
struct SourceAtoms {
    qlong count = 0;
    atom *atoms = nullptr;
    qerr result = QERR_NONE;
    SourceAtoms() = default;
    ~SourceAtoms() { sysmem_freeptr(atoms); }
    SourceAtoms(const SourceAtoms &) = delete;
    SourceAtoms &operator=(const SourceAtoms &) = delete;
    bool ok() const { return result == QERR_NONE; }
};

/* Names of properties and notifications, interned once. */
struct PropSymbols {
    symbol *empty, *symbol_type, *char_type, *atom_type, *set, *attributes;
    symbol *disabled, *invisible, *frozen, *freezevalue;
    symbol *disabledattrs, *enumenabled, *attr_setdisabled, *attr_setinvisible, *attr_freeze;
    symbol *patcher, *arguments, *commandtab, *enablertab, *readonly;
};
const PropSymbols &prop_syms();

/* An "attribute" holding the atoms; null when it cannot be made. */
object *attribute_with_atoms(symbol *name, symbol *type, qlong flags, qlong argc, atom *argv);
object *attribute_new_va(symbol *name, symbol *type, qlong flags, const char *format, va_list args);

/* x's own attribute of that name (not the class's), or null. */
object *own_attribute(void *x, symbol *attrname);

} // namespace qor
