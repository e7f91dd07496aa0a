/*
** patcher/attributes/attr_shared.cpp
** The small pieces every patcher attribute is built from besides the
** answers: sending the patcher notification, and reading a colour from
** atoms.
*/
#include "patcher/attributes/attribute_internal.h"

#include "patcher/notify/patcher_notify.h"

#include "qor/symbol.h"

namespace qor {

void attr_notify(jpatcher *x, const char *change) {
    jpatcher_patchernotify(&x->p_ob, gensym(change));
}

bool attr_rgba_from_atoms(qlong argc, const atom *argv, double *rgba) {
    if (argc < 3 || !argv)
        return false;
    for (qlong i = 0; i < 3; i++)
        rgba[i] = atom_getfloat(argv + i);
    rgba[3] = argc > 3 ? atom_getfloat(argv + 3) : 1.0;
    return true;
}

} // namespace qor
