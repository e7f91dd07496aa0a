/*
** graphics/color/color_attributes.cpp
** Colour attributes: four doubles at the attribute's offset in the
** object, set from atoms by the common setter or the setter of legacy
** integer colour messages, read and written as colour records, and
** records as float atoms.
*/
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>

namespace {

// Moves colours between atoms, jrgba records and the four doubles an object keeps at an
// attribute's offset. The legacy setter scales integers to 0..1, then hands them to the attribute
// named by stylealias or to the common setter, which stores them in place unless an alias takes
// them. The record calls go by attribute name through the object's own getters and setters and
// never touch the offset.
symbol *attribute_name(object *attr) { return reinterpret_cast<qorattr *>(attr)->a_name; }

// The colour written into the attribute's own four doubles; nothing
// without an attribute or an offset.
void store_colour(void *x, object *attr, const double (&rgba)[4]) {
    if (!x || !attr)
        return;
    // The offset travels in the method's pointer-sized result and counts bytes, hence the char
    // pointer in the copy.
    const auto offset = reinterpret_cast<qlong>(object_method(attr, gensym("getoffset")));
    if (offset == 0)
        return;
    std::memcpy(static_cast<char *>(x) + offset, rgba, sizeof rgba);
}

void colour_atoms(const double (&rgba)[4], atom (&out)[4]) {
    for (int i = 0; i < 4; i++)
        atom_setfloat(&out[i], rgba[i]);
}

} // namespace

qerr jgraphics_attr_setrgba(void *x, object *attr, qlong argc, atom *argv) {
    if (!x || !attr)
        return QERR_NONE;
    // The alias takes the atoms unchanged, but only if it has a name and that attribute has a
    // style attribute of its own; otherwise the colour is stored here.
    symbol *alias = object_attr_attr_getsym(x, attribute_name(attr), gensym("alias"));
    if (alias && alias->name[0] && object_attr_attr_get(x, alias, gensym("style")))
        return object_attr_setvalueof(x, alias, argc, argv);
    // Components with no atom keep these defaults: none at all gives opaque black, and atoms past
    // the fourth are ignored.
    double rgba[4] = {0, 0, 0, 1};
    for (qlong i = 0; i < std::min<qlong>(argc, 4); i++)
        rgba[i] = float(atom_getfloat(&argv[i]));
    store_colour(x, attr, rgba);
    return QERR_NONE;
}

qerr jgraphics_attr_setrgb_alias(void *x, object *attr, qlong argc, atom *argv) {
    if (!x || !attr)
        return QERR_NONE;
    double rgba[4] = {0, 0, 0, 1};
    // A fourth atom is not read, so alpha stays 1. 51 becomes 0.2, 300 is held to 1 and -5 to 0.
    for (qlong i = 0; i < std::min<qlong>(argc, 3); i++)
        rgba[i] = std::clamp(double(atom_getlong(&argv[i])) / 255.0, 0.0, 1.0);
    symbol *target = object_attr_attr_getsym(x, attribute_name(attr), gensym("stylealias"));
    // The two names excluded here count as no target, and the colour falls through to the common
    // setter.
    if (target && target != gensym("attrname") && target != gensym("")) {
        atom values[4];
        colour_atoms(rgba, values);
        object_attr_setvalueof(x, target, 4, values);
        return QERR_NONE;
    }
    atom values[4];
    colour_atoms(rgba, values);
    return jgraphics_attr_setrgba(x, attr, 4, values);
}

qerr object_attr_getjrgba(void *x, symbol *attrname, jrgba *color) {
    if (!x || !attrname || !color)
        return QERR_GENERIC;
    qlong argc = 0;
    atom *argv = nullptr;
    const qerr err = object_attr_getvalueof(x, attrname, &argc, &argv);
    if (err != QERR_NONE)
        return err;
    double *fields[4] = {&color->red, &color->green, &color->blue, &color->alpha};
    // Components beyond argc keep what the caller's record held: a three-atom value leaves alpha
    // as it was.
    for (qlong i = 0; i < std::min<qlong>(argc, 4); i++)
        *fields[i] = float(atom_getfloat(&argv[i]));
    if (argv)
        sysmem_freeptr(argv);
    return QERR_NONE;
}

qerr object_attr_setjrgba(void *x, symbol *attrname, const jrgba *color) {
    if (!x || !attrname || !color)
        return QERR_GENERIC;
    const double values[4] = {color->red, color->green, color->blue, color->alpha};
    return object_attr_setdouble_array(x, attrname, 4, values);
}

// The caller's array must have room for four atoms.
void jrgba_to_atoms(const jrgba *color, atom *argv) {
    if (!color || !argv)
        return;
    atom_setfloat(&argv[0], color->red);
    atom_setfloat(&argv[1], color->green);
    atom_setfloat(&argv[2], color->blue);
    atom_setfloat(&argv[3], color->alpha);
}

// Fewer than three atoms fail and leave the record untouched; with exactly three, alpha becomes 1.
qerr atoms_to_jrgba(qlong argc, const atom *argv, jrgba *color) {
    if (argc < 3 || !argv || !color)
        return QERR_GENERIC;
    color->red = float(atom_getfloat(&argv[0]));
    color->green = float(atom_getfloat(&argv[1]));
    color->blue = float(atom_getfloat(&argv[2]));
    color->alpha = argc > 3 ? float(atom_getfloat(&argv[3])) : 1.0;
    return QERR_NONE;
}
