/*
** graphics/mgraphics/mgraphics_record.h
** The records of the four scriptable drawing classes, and what their files
** share: the classes, the answer helpers and the relative coordinates.
*/
#pragma once

#include "qor/mgraphics.h"

#include <vector>

struct _mgraphics {
    object header;
    void *obex;
    qlong autosketch;
    qlong autopaint;
    qlong autofill;
    qlong relative_coords;
    t_jgraphics *jgraphics;
    t_jsurface *surface; // own, null when an owner lends the context
    object *owner;
    qlong size[2];
    object *view;
};

struct t_mgraphics_pattern {
    object header;
    t_jpattern *pattern; // owned
};

struct t_mgraphics_path {
    object header;
    t_jpath *path; // owned
};

// One replacement of a colour map, kept so that the map can be made again
// for a new drawing.
struct MgraphicsColorPair {
    jrgba from;
    jrgba to;
};

struct t_mgraphics_svg {
    object header;
    void *obex;
    t_jsvg *svg;
    qlong loaded;
    t_jsvg_remap *remap;
    std::vector<MgraphicsColorPair> *pairs; // what remap replaces
};

namespace qor {

inline constexpr qlong kMgraphicsSideMax = JGRAPHICS_SURFACE_SIDE_MAX;

// Each file's part of the class set-up.
void mgraphics_add_dispatch(qorclass *c);
void mgraphics_add_own_methods(qorclass *c);
void mgraphics_add_image_methods(qorclass *c);
void mgraphics_pattern_initclass();
void mgraphics_path_initclass();
void mgraphics_svg_initclass();

// New answer objects holding what they are given (and freeing it).
object *mgraphics_pattern_wrap(t_jpattern *pattern);
object *mgraphics_path_wrap(t_jpath *path);
// The pattern or drawing an argument object holds, null when it is not of
// that class.
t_jpattern *mgraphics_pattern_of(object *o);
t_mgraphics_svg *mgraphics_svg_of(object *o);
// A temporary "mgraphics_svg" made from the arguments (freed by the caller).
t_mgraphics_svg *mgraphics_svg_new_from(qlong argc, atom *argv);
// The drawing to render: a recoloured copy when the object has a colour
// map (*copy set; the caller destroys it), else its own.
t_jsvg *mgraphics_svg_drawing(t_mgraphics_svg *x, bool *copy);

// A number argument; zero, subnormal, the smallest normals, the largest,
// infinities and NaN read as 0.
double mgraphics_number(const atom *a);
// The argument i as a number, the fallback when missing.
double mgraphics_arg(qlong argc, const atom *argv, qlong i, double fallback);

// Relative coordinates of the object's size.
void mgraphics_point_from_relative(const t_mgraphics *x, double *px, double *py);
void mgraphics_point_to_relative(const t_mgraphics *x, double *px, double *py);
double mgraphics_length_from_relative(const t_mgraphics *x, double d);

// Answers: a long (0 as the method's result), a list as a new "atomarray".
void *mgraphics_answer_long(atom *rv, qlong value);
void *mgraphics_answer_floats(atom *rv, const double *values, qlong count);
void *mgraphics_answer_object(atom *rv, object *o);
void *mgraphics_fail();

} // namespace qor
