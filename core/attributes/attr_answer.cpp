/*
** core/attributes/attr_answer.cpp
** The one-value answers of attribute getters.
*/
#include "core/attributes/attr_answer.h"

#include "qor/symbol.h"

namespace qor {

// attr_room has to come first because it may point *argv at a new array. If it fails, its error is
// returned and no value is written; the other answers keep to the same order.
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

qerr attr_answer_atom(qlong *argc, atom **argv, const atom &value) {
    if (const qerr err = attr_room(argc, argv, 1))
        return err;
    **argv = value;
    return QERR_NONE;
}

// Fills n consecutive atoms, so n = 4 writes (*argv)[0] to (*argv)[3]. The values array must hold
// at least n doubles, as its length is not checked here.
qerr attr_answer_doubles(qlong *argc, atom **argv, qlong n, const double *values) {
    if (const qerr err = attr_room(argc, argv, n))
        return err;
    for (qlong i = 0; i < n; i++)
        atom_setfloat(*argv + i, values[i]);
    return QERR_NONE;
}

} // namespace qor
