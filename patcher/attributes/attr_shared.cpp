/*
** patcher/attributes/attr_answers.cpp
** The small pieces every patcher attribute is built from: answering one
** value or a few numbers into a getter's result array, sending the
** patcher notification, and reading a colour from atoms.
*/
#include "patcher/attributes/attribute_internal.h"

#include "patcher/notify/patcher_notify.h"

#include "qor/symbol.h"

namespace qor {

qerr attr_answer_long(qlong *argc, atom **argv, qlong value) {
    if (const qerr err = attr_room(argc, argv, 1))
        return err;
    atom_setlong(*argv, value);
    return QERR_NONE;
}

qerr attr_answer_float(qlong *argc, atom **argv, double value) {
    if (const qerr err = attr_room(argc, argv, 1))
        return err;
    atom_setfloat(*argv, value);
    return QERR_NONE;
}

qerr attr_answer_sym(qlong *argc, atom **argv, symbol *value) {
    if (const qerr err = attr_room(argc, argv, 1))
        return err;
    atom_setsym(*argv, value ? value : gensym(""));
    return QERR_NONE;
}

qerr attr_answer_obj(qlong *argc, atom **argv, object *value) {
    if (const qerr err = attr_room(argc, argv, 1))
        return err;
    atom_setobj(*argv, value);
    return QERR_NONE;
}

qerr attr_answer_doubles(qlong *argc, atom **argv, qlong n, const double *values) {
    if (const qerr err = attr_room(argc, argv, n))
        return err;
    for (qlong i = 0; i < n; i++)
        atom_setfloat(*argv + i, values[i]);
    return QERR_NONE;
}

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
