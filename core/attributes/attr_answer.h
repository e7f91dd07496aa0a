/*
** core/attributes/attr_answer.h
** Answering a value into an attribute getter's result array: the
** caller's array when it brought one, else a new one.
*/
#pragma once

#include "qor/atom.h"

namespace qor {

/* Room for n atoms in the getter's result array (the caller's, or a new
   one): 0, or the error that left none. */
inline qerr attr_room(qlong *argc, atom **argv, qlong n) {
    return argc && argv ? atom_alloc_array(n, argc, argv, nullptr) : qerr(QERR_GENERIC);
}

/* The one-atom answers; a null symbol answers the empty symbol. */
qerr attr_answer_long(qlong *argc, atom **argv, qlong value);
qerr attr_answer_float(qlong *argc, atom **argv, double value);
qerr attr_answer_sym(qlong *argc, atom **argv, symbol *value);
qerr attr_answer_obj(qlong *argc, atom **argv, object *value);
qerr attr_answer_atom(qlong *argc, atom **argv, const atom &value);
qerr attr_answer_doubles(qlong *argc, atom **argv, qlong n, const double *values);

} // namespace qor
