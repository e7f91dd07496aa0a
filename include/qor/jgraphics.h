/*
** qor/jgraphics.h
** The drawing interface: plain colour and matrix records, reference-counted
** image surfaces, drawing contexts, paths and patterns. Records are plain
** values the caller owns; surfaces, contexts, patterns and fonts are
** reference-counted handles (a creator gives the caller one reference,
** _reference adds one, _destroy releases one); paths have one owner. The
** records' field order and widths are part of the interface for external
** objects and never change.
*/
#ifndef QOR_JGRAPHICS_H
#define QOR_JGRAPHICS_H

#include "qor/geometry.h"

QOR_BEGIN_DECLS

/* ---- Records and colours ---------------------------------------------- */

/* An opaque colour, each component 0..1. */
struct _jrgb {
    double red;
    double green;
    double blue;
};
typedef struct _jrgb jrgb;

/* An affine matrix: x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0. */
typedef struct _jmatrix {
    double xx;
    double yx;
    double xy;
    double yy;
    double x0;
    double y0;
} t_jmatrix;

/* The handles. */
typedef struct _jsurface t_jsurface;
typedef struct _jgraphics t_jgraphics;
typedef struct _jpattern t_jpattern;
typedef struct _jpath t_jpath;
typedef struct _jfont t_jfont;

/* ---- Image surfaces ---------------------------------------------------- */

/* The surface of the image file in the folder, with one reference for the
   caller; null when the file cannot be read as an image. */
QOR_API t_jsurface *jgraphics_image_surface_create_referenced(const char *name, int16_t path);
/* The surface with one more reference. */
QOR_API t_jsurface *jgraphics_surface_reference(t_jsurface *surface);
/* Drops one reference; the last frees the surface (null is ignored). */
QOR_API void jgraphics_surface_destroy(t_jsurface *surface);

/* ---- Fill specifications ---------------------------------------------- */

/* A solid or two-colour linear gradient fill, read from a fill dictionary.
   The points are in the unit square of the filled rect (0, 0 top left);
   the angle is in degrees. The flags are bytes. */
struct _fillspec {
    uint8_t gradient; /* 1: a gradient from color1 to color2; 0: solid color */
    uint8_t points;   /* 1: pt1 and pt2 came from the dictionary */
    qpt pt1;
    qpt pt2;
    double angle;
    double proportion;
    jrgba color1;
    jrgba color2;
    jrgba color;
    double autogradient;
};
typedef struct _fillspec t_fillspec;

QOR_END_DECLS

#endif
