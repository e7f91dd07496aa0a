/*
** styles/defaults/default_changes.cpp
** A changed object default reaching the objects that still hold the old
** value, while those the user changed keep theirs.
*/
#include "styles/defaults/default_changes.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/sysmem.h"

namespace {

bool holds(qlong count, const atom *value, const t_defaultchange &change) {
    if (count < 1 || count != change.oldcount || !value || !change.oldatoms)
        return false;
    for (qlong i = 0; i < count; ++i)
        if (!atom_equal(value + i, change.oldatoms + i))
            return false;
    return true;
}

} // namespace

extern "C" void defaults_setdefaultvalue(object *x, const t_defaultchange *change) {
    if (!x || !change || !change->attrname)
        return;
    qlong count = 0;
    atom *value = nullptr;
    if (object_attr_getvalueof(x, change->attrname, &count, &value) != QERR_NONE)
        return;
    const bool same = holds(count, value, *change);
    if (value)
        sysmem_freeptr(value);
    if (same)
        object_attr_setvalueof(x, change->attrname, change->newcount, change->newatoms);
}
