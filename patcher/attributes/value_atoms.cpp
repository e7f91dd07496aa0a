/*
** patcher/attributes/value_atoms.cpp
** Colours to and from atoms: the four float atoms a colour is stored
** as, the lenient reading that fills missing channels, and the strict one
** for a setter that keeps its colour in a jrgba field.
*/
#include "qor/atom.h"
#include "qor/geometry.h"

extern "C" {

void jrgbatoatoms(const jrgba *color, atom *atoms) {
    if (!color || !atoms)
        return;
    atom_setfloat(atoms + 0, color->red);
    atom_setfloat(atoms + 1, color->green);
    atom_setfloat(atoms + 2, color->blue);
    atom_setfloat(atoms + 3, color->alpha);
}

qerr atomstojrgba(qlong argc, const atom *argv, jrgba *color) {
    if (!color || (argc > 0 && !argv))
        return QERR_GENERIC;
    double v[4] = {0.0, 0.0, 0.0, 1.0};
    for (qlong i = 0; i < argc && i < 4; i++)
        v[i] = atom_getfloat(argv + i);
    *color = {v[0], v[1], v[2], v[3]};
    return QERR_NONE;
}

qerr jrgba_attr_set(jrgba *color, qlong argc, const atom *argv) {
    if (!color || argc < 4 || !argv)
        return QERR_GENERIC;
    *color = {atom_getfloat(argv + 0), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
              atom_getfloat(argv + 3)};
    return QERR_NONE;
}

} // extern "C"
