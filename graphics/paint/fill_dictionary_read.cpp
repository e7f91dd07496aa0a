/*
** graphics/paint/fill_dictionary_read.cpp
** Reading a fill dictionary into its record. A gradient's direction is
** kept both as an angle and as two points in the unit square of the
** filled rect; whichever the dictionary gives, the other follows from it.
*/
#include "graphics/paint/fill_dictionary.h"

#include "qor/atom.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
const jrgba opaque_black = {0, 0, 0, 1};

// A point stored as at least two numbers; false leaves pt alone.
bool read_point(dictionary *d, symbol *key, qpt *pt) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(d, key, &count, &atoms) != QERR_NONE || count < 2 || !atoms)
        return false;
    for (int i = 0; i < 2; ++i)
        if (atom_gettype(&atoms[i]) != ATOM_LONG && atom_gettype(&atoms[i]) != ATOM_FLOAT)
            return false;
    pt->x = atom_getfloat(&atoms[0]);
    pt->y = atom_getfloat(&atoms[1]);
    return true;
}

void read_direction(dictionary *d, t_fillspec *spec) {
    qpt pt1, pt2;
    if (read_point(d, gensym("pt1"), &pt1)) {
        spec->pt1 = pt1;
        if (read_point(d, gensym("pt2"), &pt2)) {
            spec->pt2 = pt2;
            // y grows downwards, so the angle is measured the other way.
            const double a = std::atan2(pt2.y - pt1.y, pt2.x - pt1.x) * -180.0 / pi;
            spec->angle = std::fmod(a + 360.0, 360.0);
            spec->points = 1;
        }
        return;
    }
    spec->points = 0;
    dictionary_getdeffloat(d, gensym("angle"), &spec->angle, 270.0);
    const double theta = -spec->angle * pi / 180.0;
    const double c = 0.45 * std::cos(theta), s = 0.45 * std::sin(theta);
    spec->pt1 = {0.5 - c, 0.5 - s};
    spec->pt2 = {0.5 + c, 0.5 + s};
}

} // namespace

void fillspec_fromdictionary(dictionary *d, t_fillspec *spec) {
    if (!spec)
        return;
    if (!d) {
        spec->points = 0;
        spec->color = spec->color1 = spec->color2 = opaque_black;
        return;
    }
    symbol *type = nullptr;
    spec->gradient = !(dictionary_getsym(d, gensym("type"), &type) != QERR_NONE ||
                       type == gensym("color"));
    dictionary_getdefjrgba(d, gensym("color"), &spec->color, &opaque_black);
    dictionary_getdefjrgba(d, gensym("color1"), &spec->color1, &opaque_black);
    dictionary_getdefjrgba(d, gensym("color2"), &spec->color2, &opaque_black);
    read_direction(d, spec);
    dictionary_getdeffloat(d, gensym("autogradient"), &spec->autogradient, 0.0);
    dictionary_getdeffloat(d, gensym("proportion"), &spec->proportion, 0.5);
}
