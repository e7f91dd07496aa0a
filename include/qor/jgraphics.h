/*
** qor/jgraphics.h
** The drawing interface: plain colour and matrix records, reference-counted
** image surfaces, drawing contexts, paths and patterns, fonts and text
** layouts, colour attributes. Records are plain values the caller owns;
** surfaces, contexts, patterns and fonts are reference-counted handles (a
** creator gives the caller one reference, _reference adds one, _destroy
** releases one); paths and text layouts have one owner. The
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

/* The handles: surfaces, contexts, patterns and fonts are counted;
   a path has one owner. */
typedef struct _jsurface t_jsurface;
typedef struct _jgraphics t_jgraphics;
typedef struct _jpattern t_jpattern;
typedef struct _jpath t_jpath;
typedef struct _jfont t_jfont;

/* Pixel values are rounded to the nearest integer, halves upwards
   (2.5 -> 3, -2.5 -> -2). */
QOR_API int jgraphics_round(double value);
/* Clamps the four components to 0..1 in place. A colour becomes bytes by
   clamping each component, multiplying by 255 and rounding as above; it
   comes back as each byte divided by 255. */
QOR_API void jgraphics_clip_rgba(jrgba *color);

QOR_API void jrgba_set(jrgba *color, double red, double green, double blue, double alpha);
/* Nothing when either is null. */
QOR_API void jrgba_copy(jrgba *dest, const jrgba *src);
/* 1 when all four components are exactly equal; 0 otherwise or for null. */
QOR_API int jrgba_compare(const jrgba *a, const jrgba *b);

/* Colour arithmetic. Each works on the colours as bytes, so results step
   by 1/255; an output may be the same record as an input; nothing happens
   for a null record. */
/* Brighter by amount when it is above 0, else darker by -amount. */
QOR_API void jgraphics_jrgba_set_brightness(jrgba *color, double amount);
QOR_API void jgraphics_jrgba_brighter(jrgba *out, const jrgba *color, double amount);
QOR_API void jgraphics_jrgba_darker(jrgba *out, const jrgba *color, double amount);
/* A colour contrasting with the colour, by amount 0..1. */
QOR_API void jgraphics_jrgba_contrasting(jrgba *out, const jrgba *color, double amount);
/* A colour contrasting with both. */
QOR_API void jgraphics_jrgba_contrastwith(jrgba *out, const jrgba *color1, const jrgba *color2);
/* overlay composited over base by its alpha. */
QOR_API void jgraphics_jrgba_overlay(jrgba *out, const jrgba *base, const jrgba *overlay);
/* color1 at proportion 0, color2 at 1. */
QOR_API void jgraphics_jrgba_interpolate(jrgba *out, const jrgba *color1, const jrgba *color2,
                                         double proportion);
/* Hue, saturation and brightness, each 0..1; any output may be null. */
QOR_API void jgraphics_jrgba_gethsb(const jrgba *color, double *hue, double *saturation,
                                    double *brightness);
QOR_API void jgraphics_jrgba_fromhsb(jrgba *out, double hue, double saturation, double brightness,
                                     double alpha);
/* Upper-case hexadecimal RRGGBB, or AARRGGBB when withalpha is non-zero.
   The text is in a buffer of the calling thread that its next call
   overwrites: copy it first. Empty for null. */
QOR_API const char *jgraphics_jrgba_tohexstring(const jrgba *color, int withalpha);

/* ---- Geometric tests --------------------------------------------------- */

/* 1 when x <= p.x < x + width and y <= p.y < y + height: the left and top
   edges are inside, the right and bottom ones outside. */
QOR_API int jgraphics_ptinrect(qpt p, qrect r);
/* -1 when the rects overlap by more than an edge and a has a positive
   width and height (b's size is not tested), else 0. */
QOR_API int jgraphics_rectintersectsrect(const qrect *a, const qrect *b);
/* -1 when inner lies inside outer (shared edges count), else 0. */
QOR_API int jgraphics_rectcontainsrect(const qrect *outer, const qrect *inner);
/* 1 when p1 and p2 lie strictly on the same side of the infinite line
   through l1 and l2; a point on the line answers 0. */
QOR_API int jgraphics_points_on_same_side_of_line(double p1x, double p1y, double p2x, double p2y,
                                                  double l1x, double l1y, double l2x,
                                                  double l2y);
/* 1 when the segment crosses an edge of r, the edges tried top, left,
   right, bottom in single precision; the first crossing is written to ix,
   iy (either may be null). 0, the outputs untouched, when none is. */
QOR_API int jgraphics_line_intersects_rect(double x1, double y1, double x2, double y2, qrect r,
                                           double *ix, double *iy);

/* ---- Image surfaces ---------------------------------------------------- */

/* Pixel formats of the creators. ARGB32 pixels hold premultiplied colour,
   in memory the bytes blue, green, red, alpha. Any value other than 0 and
   1 means A8, whose pixels in caller memory are 4 bytes apart, of which
   only the first (the alpha) is read. */
enum {
    JGRAPHICS_FORMAT_ARGB32 = 0, /* 4 bytes a pixel */
    JGRAPHICS_FORMAT_RGB24 = 1,  /* 3 bytes a pixel */
    JGRAPHICS_FORMAT_A8 = 2      /* 4 bytes a pixel in caller memory */
};

/* The largest width or height of a surface; larger ones are refused. */
#define JGRAPHICS_SURFACE_SIDE_MAX 16384

/* Called once, with its argument, when the last user of caller memory
   wrapped by a surface has gone. */
typedef void (*t_jsurface_release)(void *arg);

/* Every creator gives the caller one reference, and answers null when the
   surface cannot be made (a side above the largest, out of memory). */

/* A cleared image (every byte 0); a width or height of 0 becomes 1. Its
   strides are the toolkit's: a pixel lock tells them. */
QOR_API t_jsurface *jgraphics_image_surface_create(int format, int width, int height);
/* Wraps the caller's memory without copying: the pixel (x, y) is at
   data + x * pixel stride + y * stride. The memory must stay until
   release (or null) is called with arg. Null, and release never called,
   when data is null, a side is below 1 or above the largest, or stride is
   below width * pixel stride. */
QOR_API t_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data, int format,
                                                            int width, int height, int stride,
                                                            t_jsurface_release release,
                                                            void *arg);
/* The same, but ARGB32 memory is first premultiplied in place: alpha 255
   stays, alpha 0 clears the colour bytes, else c = (c * a + 127) >> 8. */
QOR_API t_jsurface *jgraphics_image_surface_create_for_data_premult(
    unsigned char *data, int format, int width, int height, int stride,
    t_jsurface_release release, void *arg);

/* Pixels; 0 for null or a surface without image. */
QOR_API int jgraphics_image_surface_get_width(t_jsurface *surface);
QOR_API int jgraphics_image_surface_get_height(t_jsurface *surface);
/* One pixel, through the colour conversion; outside the image nothing. */
QOR_API void jgraphics_image_surface_set_pixel(t_jsurface *surface, int x, int y, jrgba color);
/* One pixel un-premultiplied, each channel byte / 255; transparent black
   outside the image or without one. */
QOR_API void jgraphics_image_surface_get_pixel(t_jsurface *surface, int x, int y, jrgba *color);
/* Makes the area transparent black. */
QOR_API void jgraphics_image_surface_clear(t_jsurface *surface, int x, int y, int width,
                                           int height);

/* The pixel (x, y) of the locked area, whose size is cut to the image;
   the strides go to the outputs (either may be null). A surface holds one
   lock: locking again releases the previous one. Null for null, a surface
   without image, or (x, y) outside it. Releasing a read-write lock tells
   the toolkit the pixels changed; the pointer argument is not used. */
QOR_API unsigned char *jgraphics_image_surface_lockpixels(t_jsurface *surface, int x, int y,
                                                          int width, int height, int *rowstride,
                                                          int *pixelstride);
QOR_API unsigned char *jgraphics_image_surface_lockpixels_readonly(t_jsurface *surface, int x,
                                                                   int y, int width, int height,
                                                                   int *rowstride,
                                                                   int *pixelstride);
QOR_API void jgraphics_image_surface_unlockpixels(t_jsurface *surface, unsigned char *data);
QOR_API void jgraphics_image_surface_unlockpixels_readonly(t_jsurface *surface,
                                                           unsigned char *data);

/* Moves the area's content by (dx, dy) inside the image. With exposed, a
   new path (freed with jgraphics_path_destroy) of what the move laid bare:
   the area minus the area moved, for the caller to repaint. */
QOR_API void jgraphics_image_surface_scroll(t_jsurface *surface, int x, int y, int width,
                                            int height, int dx, int dy, t_jpath **exposed);

/* The offset moves the origin of the surface's graphics by the change,
   rounded; either output may be null. */
QOR_API void jgraphics_surface_set_device_offset(t_jsurface *surface, double x, double y);
QOR_API void jgraphics_surface_get_device_offset(t_jsurface *surface, double *x, double *y);

/* The surface of the image file in the folder, shared by everyone who asks
   for the same file name and path id, with one reference for the caller;
   null when the file cannot be read as an image. */
QOR_API t_jsurface *jgraphics_image_surface_create_referenced(const char *name, int16_t path);
/* The surface with one more reference. */
QOR_API t_jsurface *jgraphics_surface_reference(t_jsurface *surface);
/* Drops one reference; the last frees the surface, its graphics when it
   made them and a pixel lock still held (null is ignored). */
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

/* ---- Drawing contexts, states and matrices ---------------------------- */

/* Line caps, joins and fill rules are 32-bit values; any cap above ROUND
   strokes as SQUARE and any join above ROUND as BEVEL, and the getters
   answer the value set. The last member of each only makes the type hold
   every such value. */
typedef enum _jgraphics_line_cap {
    JGRAPHICS_LINE_CAP_BUTT = 0,
    JGRAPHICS_LINE_CAP_ROUND = 1,
    JGRAPHICS_LINE_CAP_SQUARE = 2,
    JGRAPHICS_LINE_CAP_ANY_ = 0x7fffffff
} t_jgraphics_line_cap;

typedef enum _jgraphics_line_join {
    JGRAPHICS_LINE_JOIN_MITER = 0,
    JGRAPHICS_LINE_JOIN_ROUND = 1,
    JGRAPHICS_LINE_JOIN_BEVEL = 2,
    JGRAPHICS_LINE_JOIN_ANY_ = 0x7fffffff
} t_jgraphics_line_join;

typedef enum _jgraphics_fill_rule {
    JGRAPHICS_FILL_RULE_WINDING = 0,
    JGRAPHICS_FILL_RULE_EVEN_ODD = 1,
    JGRAPHICS_FILL_RULE_ANY_ = 0x7fffffff
} t_jgraphics_fill_rule;

/* A context on the surface, holding one reference on it; on a private
   1 x 1 surface for null. The zoomed form draws everything scaled by the
   zoom. One reference for the caller; null when out of memory. */
QOR_API t_jgraphics *jgraphics_create(t_jsurface *surface);
QOR_API t_jgraphics *jgraphics_create_zoomed(t_jsurface *surface, double zoom);
QOR_API t_jgraphics *jgraphics_reference(t_jgraphics *g);
/* Releases one reference; the last frees the states, the path and the
   context's hold on its surface. Null is ignored. */
QOR_API void jgraphics_destroy(t_jgraphics *g);
/* The surface the context was made on, and the one it draws on now (a
   group's while one is open); neither gets a new reference. */
QOR_API t_jsurface *jgraphics_get_target(t_jgraphics *g);
QOR_API t_jsurface *jgraphics_get_group_target(t_jgraphics *g);

/* Save pushes a copy of the state (matrix, line settings, source, font,
   clip); restore pops it, and does nothing with nothing saved. The current
   path is not part of the state. */
QOR_API void jgraphics_save(t_jgraphics *g);
QOR_API void jgraphics_restore(t_jgraphics *g);

/* The user matrix maps user space into the path. Each change is applied
   before the matrix in force (after translate (10, 0) the user origin lands
   where (10, 0) did) and is computed in single precision. */
QOR_API void jgraphics_translate(t_jgraphics *g, double tx, double ty);
QOR_API void jgraphics_scale(t_jgraphics *g, double sx, double sy);
QOR_API void jgraphics_rotate(t_jgraphics *g, double angle); /* radians */
QOR_API void jgraphics_transform(t_jgraphics *g, const t_jmatrix *matrix);
QOR_API void jgraphics_set_matrix(t_jgraphics *g, const t_jmatrix *matrix);
QOR_API void jgraphics_identity_matrix(t_jgraphics *g);
QOR_API void jgraphics_get_matrix(t_jgraphics *g, t_jmatrix *matrix);
/* Through the user matrix, or its inverse; never the context's zoom. */
QOR_API void jgraphics_user_to_device(t_jgraphics *g, double *x, double *y);
QOR_API void jgraphics_device_to_user(t_jgraphics *g, double *x, double *y);

/* Matrix records, changed in place in single precision. The changing
   calls apply their step after the matrix (a point goes through the old
   matrix first); multiply gives a followed by b; invert leaves a matrix
   without inverse unchanged. */
QOR_API void jgraphics_matrix_init(t_jmatrix *m, double xx, double yx, double xy, double yy,
                                   double x0, double y0);
QOR_API void jgraphics_matrix_init_identity(t_jmatrix *m);
QOR_API void jgraphics_matrix_init_translate(t_jmatrix *m, double tx, double ty);
QOR_API void jgraphics_matrix_init_scale(t_jmatrix *m, double sx, double sy);
QOR_API void jgraphics_matrix_init_rotate(t_jmatrix *m, double angle);
QOR_API void jgraphics_matrix_translate(t_jmatrix *m, double tx, double ty);
QOR_API void jgraphics_matrix_scale(t_jmatrix *m, double sx, double sy);
QOR_API void jgraphics_matrix_rotate(t_jmatrix *m, double angle);
QOR_API void jgraphics_matrix_invert(t_jmatrix *m);
QOR_API void jgraphics_matrix_multiply(t_jmatrix *result, const t_jmatrix *a, const t_jmatrix *b);
QOR_API void jgraphics_matrix_transform_point(const t_jmatrix *m, double *x, double *y);

/* Line settings of the current state. Dash lengths are kept in single
   precision (count 0: solid); the offset is kept but strokes always start
   at the beginning of the first dash. */
QOR_API void jgraphics_set_line_width(t_jgraphics *g, double width);
QOR_API double jgraphics_get_line_width(t_jgraphics *g);
QOR_API void jgraphics_set_line_cap(t_jgraphics *g, t_jgraphics_line_cap cap);
QOR_API t_jgraphics_line_cap jgraphics_get_line_cap(t_jgraphics *g);
QOR_API void jgraphics_set_line_join(t_jgraphics *g, t_jgraphics_line_join join);
QOR_API t_jgraphics_line_join jgraphics_get_line_join(t_jgraphics *g);
QOR_API void jgraphics_set_fill_rule(t_jgraphics *g, t_jgraphics_fill_rule rule);
QOR_API t_jgraphics_fill_rule jgraphics_get_fill_rule(t_jgraphics *g);
QOR_API void jgraphics_set_dash(t_jgraphics *g, const double *dashes, int count, double offset);

/* Narrows the clip to the whole-pixel rect between the two corners mapped
   through the user matrix and the zoom, truncated towards zero (under a
   rotation, the rect between the two mapped corners). Saved and restored
   with the state. */
QOR_API void jgraphics_clip(t_jgraphics *g, double x, double y, double width, double height);

/* Groups: push saves the state and draws into a fresh transparent surface
   the size of the target's pixels until the group is popped, which
   restores the state. pop_group answers an image pattern of the group
   (one reference for the caller; its matrix is the user matrix then in
   force); pop_group_to_source makes that pattern the source; and
   pop_group_surface answers the group surface itself (one reference). All
   three answer null, or do nothing, without an open group. */
QOR_API void jgraphics_push_group(t_jgraphics *g);
QOR_API t_jpattern *jgraphics_pop_group(t_jgraphics *g);
QOR_API void jgraphics_pop_group_to_source(t_jgraphics *g);
QOR_API t_jsurface *jgraphics_pop_group_surface(t_jgraphics *g);

/* ---- Paths and shapes ------------------------------------------------- */

/* One element of a path as jgraphics_path_getpathelems answers it; points
   an element does not use are 0. */
typedef enum _jgraphics_path_type {
    JGRAPHICS_PATH_STARTNEWSUBPATH = 0, /* at (x1, y1) */
    JGRAPHICS_PATH_LINETO = 1,          /* to (x1, y1) */
    JGRAPHICS_PATH_QUADRATICTO = 2,     /* control (x1, y1), to (x2, y2) */
    JGRAPHICS_PATH_CUBICTO = 3,         /* controls (x1, y1), (x2, y2), to (x3, y3) */
    JGRAPHICS_PATH_CLOSEPATH = 4
} t_jgraphics_path_type;

typedef struct _jgraphics_pathelem {
    float x1;
    float y1;
    float x2;
    float y2;
    float x3;
    float y3;
    int32_t type; /* t_jgraphics_path_type */
} t_jgraphics_pathelem;

/* The side of a speech bubble its pointer leaves from. */
typedef enum _jgraphics_bubble_side {
    JGRAPHICS_BUBBLE_SIDE_TOP = 0,
    JGRAPHICS_BUBBLE_SIDE_LEFT = 1,
    JGRAPHICS_BUBBLE_SIDE_BOTTOM = 2,
    JGRAPHICS_BUBBLE_SIDE_RIGHT = 3
} t_jgraphics_bubble_side;

/* Building the current path. Every point is in user space and goes
   through the user matrix, except jgraphics_oval's, which go in as given.
   Angles are radians from the positive x axis, clockwise on screen. */
QOR_API void jgraphics_new_path(t_jgraphics *g);
QOR_API void jgraphics_move_to(t_jgraphics *g, double x, double y);
QOR_API void jgraphics_line_to(t_jgraphics *g, double x, double y);
QOR_API void jgraphics_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                double x3, double y3);
QOR_API void jgraphics_rel_move_to(t_jgraphics *g, double dx, double dy);
QOR_API void jgraphics_rel_line_to(t_jgraphics *g, double dx, double dy);
QOR_API void jgraphics_rel_curve_to(t_jgraphics *g, double dx1, double dy1, double dx2, double dy2,
                                    double dx3, double dy3);
QOR_API void jgraphics_close_path(t_jgraphics *g);
QOR_API void jgraphics_append_path(t_jgraphics *g, t_jpath *path);
QOR_API void jgraphics_rectangle(t_jgraphics *g, double x, double y, double width, double height);
QOR_API void jgraphics_rectangle_rounded(t_jgraphics *g, double x, double y, double width,
                                         double height, double ovalwidth, double ovalheight);
QOR_API void jgraphics_ellipse(t_jgraphics *g, double x, double y, double width, double height);
QOR_API void jgraphics_oval(t_jgraphics *g, double x, double y, double width, double height);
QOR_API void jgraphics_triangle(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                double x3, double y3);
/* Clockwise from angle 1 to angle 2 (which grows by whole turns to reach
   angle 1; at most one turn); joined by a line to a path that is not
   empty. The negative form runs counter-clockwise. */
QOR_API void jgraphics_arc(t_jgraphics *g, double x, double y, double radius, double angle1,
                           double angle2);
QOR_API void jgraphics_arc_negative(t_jgraphics *g, double x, double y, double radius,
                                    double angle1, double angle2);
QOR_API void jgraphics_ovalarc(t_jgraphics *g, double x, double y, double radiusx, double radiusy,
                               double angle1, double angle2);
/* A closed pie segment; its inner edge is the centre for proportion 0,
   otherwise an arc of radius times the proportion. */
QOR_API void jgraphics_piesegment(t_jgraphics *g, double x, double y, double radius,
                                  double angle1, double angle2, double innerproportion);
/* A rounded body with a pointer on one side (t_jgraphics_bubble_side; any
   other value: no pointer) whose base sits at the position (0..1) along
   that side's straight part and whose tip is (tipx, tipy). */
QOR_API void jgraphics_bubble(t_jgraphics *g, double bodyx, double bodyy, double bodywidth,
                              double bodyheight, double cornersize, double tipx, double tipy,
                              int32_t side, double position, double width);
QOR_API void jgraphics_path_roundcorners(t_jgraphics *g, double radius);

/* Reading the current path, in user space. The current point of an empty
   path is the origin; the extents of an empty path are (1e9, 1e9) and
   (-1e9, -1e9); any output may be null. The tests answer 1 or 0 as an
   int, like jgraphics_ptinrect. */
QOR_API void jgraphics_get_current_point(t_jgraphics *g, double *x, double *y);
QOR_API void jgraphics_fill_extents(t_jgraphics *g, double *x1, double *y1, double *x2, double *y2);
QOR_API int jgraphics_in_fill(t_jgraphics *g, double x, double y);
QOR_API int jgraphics_path_intersects_line(t_jgraphics *g, double x1, double y1, double x2,
                                           double y2);
/* A copy of the current path, which the caller frees; null when out of
   memory. */
QOR_API t_jpath *jgraphics_copy_path(t_jgraphics *g);

/* Path handles, in their own coordinates. */
QOR_API void jgraphics_path_destroy(t_jpath *path);
QOR_API t_jpath *jgraphics_path_createstroked(t_jpath *path, double thickness,
                                              t_jgraphics_line_join join,
                                              t_jgraphics_line_cap cap);
QOR_API int jgraphics_path_intersectsline(t_jpath *path, double x1, double y1, double x2,
                                          double y2);
QOR_API double jgraphics_path_getlength(t_jpath *path);
QOR_API void jgraphics_path_getpointalongpath(t_jpath *path, double distance, double *x,
                                              double *y);
/* The distance along the path of its point nearest (x, y), whose position
   goes to the outputs (either may be null). */
QOR_API double jgraphics_path_getnearestpoint(t_jpath *path, double x, double y, double *nx,
                                              double *ny);
/* The element count; *elems gets a zero-filled array of them, which the
   caller frees with sysmem_freeptr (null and 0 for an empty path). */
QOR_API qlong jgraphics_path_getpathelems(t_jpath *path, t_jgraphics_pathelem **elems);

/* 1 when the point lies in the rect with corners of the radii: the left
   and top edges are inside, the right and bottom edges outside. */
QOR_API int jgraphics_ptinroundedrect(qpt pt, qrect rect, double ovalwidth, double ovalheight);
/* Hatches the rect (x and y are expected at 0) with strokes at 45 degrees
   every 2.5 line widths in the current source; nothing unless the line
   width, width and height are above 0. The current path ends empty. */
QOR_API void jgraphics_diagonal_line_fill(t_jgraphics *g, double linewidth, double x, double y,
                                          double width, double height);

/* ---- Patterns, sources and painting ----------------------------------- */

/* What a pattern paints, as jgraphics_pattern_get_type answers it. */
typedef enum _jgraphics_pattern_type {
    JGRAPHICS_PATTERN_TYPE_NONE = -1, /* no pattern (null) */
    JGRAPHICS_PATTERN_TYPE_SOLID = 0,
    JGRAPHICS_PATTERN_TYPE_SURFACE = 1,
    JGRAPHICS_PATTERN_TYPE_LINEAR = 2,
    JGRAPHICS_PATTERN_TYPE_RADIAL = 3
} t_jgraphics_pattern_type;

/* A pattern's extend value: kept and answered, but images always repeat
   and gradients always continue their end colours. Images and solid
   colours start at NONE, gradients at PAD. */
typedef enum _jgraphics_extend {
    JGRAPHICS_EXTEND_NONE = 0,
    JGRAPHICS_EXTEND_REPEAT = 1,
    JGRAPHICS_EXTEND_REFLECT = 2,
    JGRAPHICS_EXTEND_PAD = 3
} t_jgraphics_extend;

/* Each creator gives the caller one reference (null when out of memory).
   Colours are 0..1 and clamped only when converted. */
QOR_API t_jpattern *jgraphics_pattern_create_rgba(double red, double green, double blue,
                                                  double alpha);
/* Holds a reference on the surface; its image starts at the user origin
   and repeats. Null for a null surface. */
QOR_API t_jpattern *jgraphics_pattern_create_for_surface(t_jsurface *surface);
/* From point 1 to point 2, with no stops yet. */
QOR_API t_jpattern *jgraphics_pattern_create_linear(double x1, double y1, double x2, double y2);
/* Centred on point 1, reaching its last stop at the distance of point 2;
   the radii are kept and do not change the drawing. */
QOR_API t_jpattern *jgraphics_pattern_create_radial(double x1, double y1, double radius1,
                                                    double x2, double y2, double radius2);
/* A stop at the offset (limited to 0..1) of a gradient; ignored for other
   kinds. A gradient paints nothing with no stop and its colour with one. */
QOR_API void jgraphics_pattern_add_color_stop_rgba(t_jpattern *pattern, double offset,
                                                   double red, double green, double blue,
                                                   double alpha);
QOR_API t_jpattern *jgraphics_pattern_reference(t_jpattern *pattern);
/* Releases one reference; the last frees the pattern (an image pattern
   releases its surface). Null is ignored. */
QOR_API void jgraphics_pattern_destroy(t_jpattern *pattern);
QOR_API t_jgraphics_pattern_type jgraphics_pattern_get_type(t_jpattern *pattern);
QOR_API void jgraphics_pattern_set_extend(t_jpattern *pattern, t_jgraphics_extend extend);
QOR_API t_jgraphics_extend jgraphics_pattern_get_extend(t_jpattern *pattern);
/* The pattern matrix maps user space to pattern space. */
QOR_API void jgraphics_pattern_set_matrix(t_jpattern *pattern, const t_jmatrix *matrix);
QOR_API void jgraphics_pattern_get_matrix(t_jpattern *pattern, t_jmatrix *matrix);
/* The pattern matrix changed as a context's user matrix changes: the new
   operation after the existing matrix. */
QOR_API void jgraphics_pattern_translate(t_jpattern *pattern, double tx, double ty);
QOR_API void jgraphics_pattern_scale(t_jpattern *pattern, double sx, double sy);
QOR_API void jgraphics_pattern_rotate(t_jpattern *pattern, double angle);
/* The surface of an image pattern, without a new reference; null for
   other kinds and for null. */
QOR_API t_jsurface *jgraphics_pattern_get_surface(t_jpattern *pattern);

/* The context's source: nothing when the pattern already is; otherwise the
   context holds a reference on it and takes the user matrix in force as
   the source matrix. Null leaves the context without source. */
QOR_API void jgraphics_set_source(t_jgraphics *g, t_jpattern *pattern);
/* A solid source of each value times its channel scale plus its channel
   offset; it also becomes the current colour of the fast calls. */
QOR_API void jgraphics_set_source_rgba(t_jgraphics *g, double red, double green, double blue,
                                       double alpha);
QOR_API void jgraphics_set_source_jrgba(t_jgraphics *g, const jrgba *rgba);
QOR_API void jgraphics_set_source_rgb(t_jgraphics *g, double red, double green, double blue);
/* The surface's image with its top-left at user (x, y); a null surface
   changes nothing. */
QOR_API void jgraphics_set_source_surface(t_jgraphics *g, t_jsurface *surface, double x,
                                          double y);
/* The shared 8 x 8 black and white checkerboard. */
QOR_API void jgraphics_set_source_shared(t_jgraphics *g);
/* Multiply the channel scales, or add to the channel offsets, of later
   colour sources. */
QOR_API void jgraphics_scale_source_rgba(t_jgraphics *g, double red, double green, double blue,
                                         double alpha);
QOR_API void jgraphics_translate_source_rgba(t_jgraphics *g, double red, double green,
                                             double blue, double alpha);

/* Fill or stroke the current path with the source; the _preserve forms
   keep the path, the others empty it. A stroke's width follows the user
   matrix and the context's zoom; dashes follow the user matrix and always
   start at the beginning of the first dash. */
QOR_API void jgraphics_fill(t_jgraphics *g);
QOR_API void jgraphics_fill_preserve(t_jgraphics *g);
QOR_API void jgraphics_stroke(t_jgraphics *g);
QOR_API void jgraphics_stroke_preserve(t_jgraphics *g);
/* The same painted at that opacity; the plain forms are these at 1. */
QOR_API void jgraphics_fill_with_alpha(t_jgraphics *g, double alpha);
QOR_API void jgraphics_fill_preserve_with_alpha(t_jgraphics *g, double alpha);
QOR_API void jgraphics_stroke_with_alpha(t_jgraphics *g, double alpha);
QOR_API void jgraphics_stroke_preserve_with_alpha(t_jgraphics *g, double alpha);
/* Fill the whole clip with the source (the path is kept). */
QOR_API void jgraphics_paint(t_jgraphics *g);
QOR_API void jgraphics_paint_with_alpha(t_jgraphics *g, double alpha);

/* The fast calls paint the current colour without path or source: whole
   pixels between the two mapped and rounded corners. Nothing unless width
   and height are above 0. */
QOR_API void jgraphics_rectangle_fill_fast(t_jgraphics *g, double x, double y, double width,
                                           double height);
QOR_API void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double width,
                                           double height, double linewidth);
QOR_API void jgraphics_line_draw_fast(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                      double linewidth);
/* The source rect of the surface's image scaled into the destination rect
   (only its two corners are mapped, so rotation is not followed), with the
   current colour's opacity. */
QOR_API void jgraphics_image_surface_draw(t_jgraphics *g, t_jsurface *surface, qrect srcRect,
                                          qrect destRect);
/* The whole image unscaled, its top-left at the mapped user origin. */
QOR_API void jgraphics_image_surface_draw_fast(t_jgraphics *g, t_jsurface *surface);

/* ---- Fonts ------------------------------------------------------------- */

/* Slant and weight are 32-bit values. A maker reads any value but 0 as
   italic or bold; the setters only the value 1. */
typedef enum _jgraphics_font_slant {
    JGRAPHICS_FONT_SLANT_NORMAL = 0,
    JGRAPHICS_FONT_SLANT_ITALIC = 1,
    JGRAPHICS_FONT_SLANT_ANY_ = 0x7fffffff
} t_jgraphics_font_slant;

typedef enum _jgraphics_font_weight {
    JGRAPHICS_FONT_WEIGHT_NORMAL = 0,
    JGRAPHICS_FONT_WEIGHT_BOLD = 1,
    JGRAPHICS_FONT_WEIGHT_ANY_ = 0x7fffffff
} t_jgraphics_font_weight;

/* A font's measures in pixels; the advances are always 0. */
typedef struct _jgraphics_font_extents {
    double ascent;
    double descent;
    double height;
    double max_x_advance;
    double max_y_advance;
} t_jgraphics_font_extents;

/* Every size given to or answered by the font calls is a point size; it
   is multiplied by the font scale when a font is made or resized and
   divided by it when read back. */
QOR_API double jgraphics_getfontscale(void);

/* A family name is resolved to an installed face: the family itself, a
   family followed by one of its style names ("Lato Heavy Italic"), else
   the system's substitute ("Arial" becomes a metric-compatible family).
   The font keeps the name it was made with. Each maker gives the caller
   one reference; null when out of memory. */
QOR_API t_jfont *jfont_create(const char *family, t_jgraphics_font_slant slant,
                              t_jgraphics_font_weight weight, double size);
/* The family of the legacy font number, "Courier" when the number has
   none; regular. */
QOR_API t_jfont *jfont_create_from_qorfont(qlong number, double size);
QOR_API t_jfont *jfont_reference(t_jfont *font);
/* Releases one reference; the last frees the font. Null is ignored. */
QOR_API void jfont_destroy(t_jfont *font);
/* 1 when both exist and are the same font, else 0. */
QOR_API int jfont_isequalto(t_jfont *a, t_jfont *b);

/* Setters do nothing for a null font; getters answer 0 for it (the empty
   symbol for the family). */
QOR_API void jfont_set_family(t_jfont *font, symbol *family);
QOR_API symbol *jfont_get_family(t_jfont *font);
QOR_API void jfont_set_slant(t_jfont *font, t_jgraphics_font_slant slant);
QOR_API t_jgraphics_font_slant jfont_get_slant(t_jfont *font);
QOR_API void jfont_set_weight(t_jfont *font, t_jgraphics_font_weight weight);
QOR_API t_jgraphics_font_weight jfont_get_weight(t_jfont *font);
QOR_API void jfont_set_font_size(t_jfont *font, double size);
QOR_API double jfont_get_font_size(t_jfont *font);
QOR_API void jfont_set_underline(t_jfont *font, int underline);
QOR_API int jfont_get_underline(t_jfont *font);

/* Measuring. Outputs may be null. */
QOR_API void jfont_extents(t_jfont *font, t_jgraphics_font_extents *extents);
/* The height whenever asked; the width only with a text. */
QOR_API void jfont_text_measure(t_jfont *font, const char *utf8, double *width, double *height);
/* The text wrapped at wrapwidth from the top left, as
   jtextlayout_measuretext answers for all of it; a wrap width of 0
   answers 0, 0 and 0 lines. */
QOR_API void jfont_text_measuretext_wrapped(t_jfont *font, const char *utf8, double wrapwidth,
                                            int includewhitespace, double *width, double *height,
                                            int *numlines);
/* The height, and the width of "M"; nothing without a face. */
QOR_API void jfont_get_em_dimensions(t_jfont *font, double *width, double *height);
/* The ratio of a face's height to its point size; 1 for null. */
QOR_API double jfont_get_heighttocharheightratio(t_jfont *font);
/* Shortens the UTF-8 text in the buffer of size bytes, when it is at least
   width wide, to its longest run of whole characters that still fits with
   a trailing ellipsis "\xE2\x80\xA6". The result never splits a character
   and is always terminated within the buffer. A text that fits, or a width
   too small for the ellipsis alone, is left as it is. */
QOR_API void jfont_ellipsifytext(t_jfont *font, char *utf8, qlong size, double width);

/* The installed faces: the family alone for a "Regular" style, otherwise
   family and style. *list is new and the caller frees it with
   sysmem_freeptr. 0, or QERR_GENERIC for a null output or no memory. */
QOR_API qerr jfont_getfontlist(qlong *count, symbol ***list);
/* The installed family and style a name stands for; either output may be
   null. */
QOR_API void jfont_normalizefontname(symbol *name, symbol **family, symbol **style);
/* 1 when the family's face is monospaced. */
QOR_API int jfont_isfixedwidth(const char *family);
/* The default monospaced family, found once. */
QOR_API const char *jfont_get_default_fixedwidth_name(void);
/* Copy the toolkit's default sans-serif name, or the platform font name
   kept from it, always terminated within size bytes. With a null buffer
   the platform form only fills the name it keeps. */
QOR_API void jfont_copy_juce_default_fontname(char *buffer, qlong size);
QOR_API void jfont_copy_juce_platform_fontname(char *buffer, qlong size);

/* ---- Text on a context -------------------------------------------------- */

/* The context's font becomes a new font of the family at its present
   size, or a copy of the font. */
QOR_API void jgraphics_select_font_face(t_jgraphics *g, const char *family,
                                        t_jgraphics_font_slant slant,
                                        t_jgraphics_font_weight weight);
QOR_API void jgraphics_select_jfont(t_jgraphics *g, t_jfont *font);
QOR_API void jgraphics_set_font_size(t_jgraphics *g, double size);
QOR_API void jgraphics_set_underline(t_jgraphics *g, int underline);
QOR_API void jgraphics_font_extents(t_jgraphics *g, t_jgraphics_font_extents *extents);
QOR_API void jgraphics_text_measure(t_jgraphics *g, const char *utf8, double *width,
                                    double *height);
QOR_API void jgraphics_text_measuretext_wrapped(t_jgraphics *g, const char *utf8,
                                                double wrapwidth, int includewhitespace,
                                                double *width, double *height, int *numlines);
/* One line from the current point as its baseline, in the source; the
   current point moves to the line's end, whitespace included. The path
   form adds the outlines to the current path instead. */
QOR_API void jgraphics_show_text(t_jgraphics *g, const char *utf8);
QOR_API void jgraphics_text_path(t_jgraphics *g, const char *utf8);
QOR_API int jgraphics_system_canantialiastexttotransparentbg(void);

/* ---- Text layouts ------------------------------------------------------- */

typedef struct _jtextlayout t_jtextlayout;

/* Justification bits; only the low seven are used. */
typedef enum _jgraphics_text_justification {
    JGRAPHICS_TEXT_JUSTIFICATION_LEFT = 1,
    JGRAPHICS_TEXT_JUSTIFICATION_RIGHT = 2,
    JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED = 4,
    JGRAPHICS_TEXT_JUSTIFICATION_TOP = 8,
    JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM = 16,
    JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED = 32,
    JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED = 64,
    JGRAPHICS_TEXT_JUSTIFICATION_CENTERED = 36
} t_jgraphics_text_justification;

/* Single line: no wrapping, the line is cut at the width; with both bits
   the cut line ends in an ellipsis. */
typedef enum _jgraphics_textlayout_flags {
    JGRAPHICS_TEXTLAYOUT_NOWRAP = 1,
    JGRAPHICS_TEXTLAYOUT_USEELLIPSIS = 3
} t_jgraphics_textlayout_flags;

/* An empty layout with opaque black text, with one owner. The arguments
   of the second are not used. */
QOR_API t_jtextlayout *jtextlayout_create(void);
QOR_API t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *g, const jrgba *bgcolor);
QOR_API void jtextlayout_destroy(t_jtextlayout *layout);
/* Lays the text out in the rect; a width or height of 0 leaves the layout
   empty. Unless placed as a block (bottom, vertically centred or
   justified), the text hangs from the rect's top. */
QOR_API void jtextlayout_set(t_jtextlayout *layout, const char *utf8, t_jfont *font, double x,
                             double y, double width, double height,
                             t_jgraphics_text_justification justification,
                             t_jgraphics_textlayout_flags flags);
/* One unwrapped line from x 0 with its baseline at y 0. */
QOR_API void jtextlayout_settext(t_jtextlayout *layout, const char *utf8, t_jfont *font);
QOR_API void jtextlayout_settextcolor(t_jtextlayout *layout, const jrgba *textcolor);
/* The bounding box of count characters from the first (-1: the rest);
   the line count is that of the whole layout. Outputs may be null. */
QOR_API void jtextlayout_measuretext(t_jtextlayout *layout, qlong startindex, qlong numchars,
                                     int includewhitespace, double *width, double *height,
                                     int *numlines);
/* In the layout's colour, through the context's colour scale and
   offset and its user matrix. */
QOR_API void jtextlayout_draw(t_jtextlayout *layout, t_jgraphics *g);
QOR_API qlong jtextlayout_getnumchars(t_jtextlayout *layout);
/* 0, or QERR_GENERIC for a null layout or output or an index outside. */
QOR_API qerr jtextlayout_getcharbox(t_jtextlayout *layout, qlong index, qrect *rect);
QOR_API qerr jtextlayout_getchar(t_jtextlayout *layout, qlong index, qlong *uchar);
/* A new path of the outlines, empty for null; null when out of memory. */
QOR_API t_jpath *jtextlayout_createpath(t_jtextlayout *layout);
/* The text at the largest whole size from maxsize down to minsize whose
   measure is strictly inside the rect less margin (a fraction of each
   side's length), laid out there on one line (ellipsis flags) in the
   colour; nothing is drawn when no size fits. */
QOR_API void jgraphics_textbox(t_jgraphics *g, const char *text, const qrect *rect,
                               const jrgba *color, t_jgraphics_text_justification justification,
                               const char *fontname, double margin, double minsize,
                               double maxsize, t_jgraphics_font_slant slant,
                               t_jgraphics_font_weight weight);

/* ---- Colour attributes and box fonts ------------------------------------ */

/* Setters of colour attributes (style "rgba": four doubles at the
   attribute's offset); both answer 0, or the answer of the attribute
   they hand the values to. The first reads atoms as red, green, blue,
   alpha (missing colour 0, missing alpha 1, nothing clamped); the second
   three integers 0..255 and writes opaque colour. */
QOR_API qerr jgraphics_attr_setrgba(void *x, object *attr, qlong argc, atom *argv);
QOR_API qerr jgraphics_attr_setrgb_alias(void *x, object *attr, qlong argc, atom *argv);
/* The attribute's first four values; the attribute's error when it
   cannot be read. */
QOR_API qerr object_attr_getjrgba(void *x, symbol *attrname, jrgba *color);
QOR_API qerr object_attr_setjrgba(void *x, symbol *attrname, const jrgba *color);
/* Four float atoms. */
QOR_API void jrgba_to_atoms(const jrgba *color, atom *argv);
/* QERR_GENERIC, the record untouched, below three atoms; alpha 1 for
   three. */
QOR_API qerr atoms_to_jrgba(qlong argc, const atom *argv, jrgba *color);

/* A box's "fontface" (0 regular, 1 bold, 2 italic, 3 bold italic) as
   weight and slant; either output may be null. */
QOR_API void jbox_fontface_to_weight_slant(object *box, t_jgraphics_font_weight *weight,
                                           t_jgraphics_font_slant *slant);
QOR_API t_jgraphics_font_weight jbox_get_font_weight(object *box);
QOR_API t_jgraphics_font_slant jbox_get_font_slant(object *box);
/* A new font from the box's font name, size and face; null for null.
   Release it with jfont_destroy. */
QOR_API t_jfont *jbox_createfont(object *box);

/* ---- Image files and encodings ------------------------------------------ */

/* A folder of resources: the application's own (path_resourcespath's
   folder) or an external object's. */
typedef struct _qbundle t_qbundle;

/* Encoded image formats. */
#define JGRAPHICS_FILEFORMAT_PNG 0
#define JGRAPHICS_FILEFORMAT_JPEG 1

/* Each reader answers a new surface (one reference) or null. A file in a
   collective (positive path id) is read through a temporary copy; path
   id 0 answers null. Images without alpha read from a file become
   ARGB32; PNG, JPEG and GIF are read, then the optional image reader
   module and the video module's movie reader are asked. */
QOR_API t_jsurface *jgraphics_image_surface_create_from_file(const char *name, int16_t path);
/* The image the bytes encode, in the format read; null for null bytes or
   size 0 or bytes that are no image. */
QOR_API t_jsurface *jgraphics_image_surface_create_from_filedata(const void *data,
                                                                 unsigned long size);
/* Base64 without line breaks. Null for a decoding error; bytes that are
   no image give the 512 x 512 missing-image picture. */
QOR_API t_jsurface *jgraphics_image_surface_create_from_base64(const char *text,
                                                               unsigned long length);
/* The resource "<name>.png", else "<name>.jpg", else "<name>". */
QOR_API t_jsurface *jgraphics_image_surface_create_from_resource(const t_qbundle *bundle,
                                                                 const char *name);
/* Looks for "<name>.<ext>" for each of the count extension symbols in
   argv, then "<name>": *data gets a new block with the whole file
   (sysmem_newptr; the caller frees it) and *size its size. Nothing found
   leaves the outputs as they are. Always 0. */
QOR_API qerr jgraphics_get_resource_data(const t_qbundle *bundle, const char *name, qlong count,
                                         atom *argv, void **data, unsigned long *size);
/* Through the outside image reader module, when one is bound to the
   symbols "qtimage_qt_installed" and
   "qtimage_image_surface_create_from_qtfile"; null without one. */
QOR_API t_jsurface *jgraphics_image_surface_create_from_qtfile(const char *name, int16_t path);
/* A frame of a movie file through the video module; null without it, or
   while another such read is under way. */
QOR_API t_jsurface *jgraphics_image_surface_create_from_wug_movie(const char *nativepath);
/* Non-zero when the file can be read as an image. */
QOR_API qlong jgraphics_image_file_supported(const char *name);

/* PNG into the folder, replacing a file there only once the new one is
   whole; dpi above 0 stores the resolution. 0, or -1 (a null surface or
   one without image, a file that cannot be made, a failed write: the old
   file is then left as it was). */
QOR_API qerr jgraphics_image_surface_writepng(t_jsurface *surface, const char *name,
                                              int16_t path, qlong dpi);
/* JPEG at the best quality, alpha dropped; answers as writepng. */
QOR_API qerr jgraphics_image_surface_writejpeg(t_jsurface *surface, const char *name,
                                               int16_t path);
/* The encoded image in a new block (sysmem_freeptr) and its size; another
   format gives an empty block and 0. Nothing for null arguments. */
QOR_API void jgraphics_write_image_surface_to_filedata(t_jsurface *surface, qlong format,
                                                       void **data, unsigned long *size);
/* The same as base64 without line breaks (sysmem_freeptr); null and 0
   when the encoding fails. Nothing when any argument is null. */
QOR_API void jgraphics_write_image_surface_to_base64(t_jsurface *surface, qlong format,
                                                     char **text, unsigned long *length);
/* The 34 image and movie file types choosers offer; *must_free 0 (the
   list is static). */
QOR_API void jgraphics_getfiletypes(void *dummy, short *count, uint32_t **types,
                                    char *must_free);

/* ---- SVG drawings --------------------------------------------------------- */

/* One owner each: jsvg_destroy, jsvg_remap_destroy. */
typedef struct _jsvg t_jsvg;
typedef struct _jsvg_remap t_jsvg_remap;

/* Null when the file cannot be read or parsed as XML with a root element;
   a handle without drawing when the toolkit makes none of it. */
QOR_API t_jsvg *jsvg_create_from_file(const char *name, int16_t path);
QOR_API t_jsvg *jsvg_create_from_xmlstring(const char *text);
/* The resource "<name>.svg", else "<name>". */
QOR_API t_jsvg *jsvg_create_from_resource(const t_qbundle *bundle, const char *name);
QOR_API void jsvg_destroy(t_jsvg *svg);
/* The right and bottom edges of the drawing's integer bounds; 0 and 0 for
   null or no drawing. Either output may be null. */
QOR_API void jsvg_get_size(t_jsvg *svg, double *width, double *height);
/* The drawing in its own coordinates through the user matrix. */
QOR_API void jsvg_render(t_jsvg *svg, t_jgraphics *g);
/* Flags for jgraphics_draw_jsvg: fit the view box and clip to it. */
#define JGRAPHICS_SVG_VIEWBOX 2
/* Fitted into the rect (path space, no user matrix), centred, keeping
   its proportions. */
QOR_API void jgraphics_draw_jsvg(t_jgraphics *g, t_jsvg *svg, qrect *rect, qlong flags,
                                 double opacity);

/* Cache of drawings by file name (found on the search path as "svg "
   files); the cache owns them. jsvg_load_drawable's out is a
   juce::Drawable *. */
QOR_API void jsvg_load_cached(symbol *name, t_jsvg **svg);
QOR_API void *jsvg_load_drawable(symbol *name, void **drawable);
QOR_API void jsvg_uncache_drawable(symbol *name);
/* Frees every cached drawing. */
QOR_API void jgraphics_shutdown(void);

/* Recolouring: a copy of the drawing with colours replaced. */
QOR_API t_jsvg_remap *jsvg_remap_create(t_jsvg *svg);
QOR_API void jsvg_remap_destroy(t_jsvg_remap *remap);
QOR_API void jsvg_remap_addcolor(t_jsvg_remap *remap, const jrgba *from, const jrgba *to);
QOR_API void jsvg_remap_addsinglecolor(t_jsvg_remap *remap, const jrgba *color);
/* *svg gets a new handle (jsvg_destroy), null without a drawing. */
QOR_API void jsvg_remap_perform(t_jsvg_remap *remap, t_jsvg **svg);

/* ---- Image resampling ---------------------------------------------------- */

/* A pixel buffer; the resampler takes 4 planes of equal bits. */
typedef struct _bitwrap {
    unsigned char *pixels; /* the first byte of the top row */
    int32_t width;
    int32_t height;
    int32_t rowbytes;
    int32_t planes;
    int32_t bits;
    int32_t flags;
    void *extra;
} t_bitwrap;

typedef double (*t_bitwrap_filter)(double x);

QOR_API double bitwrap_box_filter(double x);
QOR_API double bitwrap_triangle_filter(double x);
QOR_API double bitwrap_filter_filter(double x);
QOR_API double bitwrap_bell_filter(double x);
QOR_API double bitwrap_bspline_filter(double x);
QOR_API double bitwrap_mitchell_filter(double x);
QOR_API double bitwrap_lanczos3_filter(double x);
/* Always bitwrap_mitchell_filter. */
QOR_API t_bitwrap_filter bitwrap_filter_default(t_bitwrap *src, t_bitwrap *dst);
/* Rescales src into dst in two separable passes. support is read only
   for a filter other than the seven. 0, or -1 (nothing written) unless
   both have 4 planes of equal bits and a filter is given. */
QOR_API qerr bitwrap_interp(t_bitwrap *src, t_bitwrap *dst, t_bitwrap_filter filter,
                            double support);
/* Legacy off-screen bitmaps are not supported: -1. */
QOR_API qerr bitwrap_wrap_gworld(void *gworld, t_bitwrap *wrap);

/* ---- Pointer, keys and displays -------------------------------------- */

/* Modifier bits (a long): 1 command, 2 shift, 4 control, 8 option, 16, 32
   and 64 the left, right and middle buttons, 128 a context click (control
   or the right button), 256 the toolkit's further flag, 512 a key press's
   extra flag (set only by the canvas, never by the current state). */

/* The cursor kinds; any other value shows the normal arrow. */
typedef enum _jmouse_cursortype {
    JMOUSE_CURSOR_NONE = 0,
    JMOUSE_CURSOR_ARROW,
    JMOUSE_CURSOR_WAIT,
    JMOUSE_CURSOR_IBEAM,
    JMOUSE_CURSOR_CROSSHAIR,
    JMOUSE_CURSOR_COPYING,
    JMOUSE_CURSOR_POINTINGHAND,
    JMOUSE_CURSOR_DRAGGINGHAND,
    JMOUSE_CURSOR_RESIZE_LEFTRIGHT,
    JMOUSE_CURSOR_RESIZE_UPDOWN,
    JMOUSE_CURSOR_RESIZE_FOURWAY,
    JMOUSE_CURSOR_RESIZE_TOPEDGE,
    JMOUSE_CURSOR_RESIZE_BOTTOMEDGE,
    JMOUSE_CURSOR_RESIZE_LEFTEDGE,
    JMOUSE_CURSOR_RESIZE_RIGHTEDGE,
    JMOUSE_CURSOR_RESIZE_TOPLEFTCORNER,
    JMOUSE_CURSOR_RESIZE_TOPRIGHTCORNER,
    JMOUSE_CURSOR_RESIZE_BOTTOMLEFTCORNER,
    JMOUSE_CURSOR_RESIZE_BOTTOMRIGHTCORNER
} t_jmouse_cursortype;

/* The modifier bits of the toolkit's last known modifier state (the last
   event's, not the hardware's); main thread. */
QOR_API qlong jkeyboard_getcurrentmodifiers(void);

/* The pointer in global screen coordinates; either output may be null;
   0, 0 when no toolkit runs. Main thread. */
QOR_API void jmouse_getposition_global(int *x, int *y);
QOR_API void jmouse_setposition_global(int x, int y);
/* A canvas point of the patcher view; nothing for a null view. */
QOR_API void jmouse_setposition_view(object *view, double x, double y);
/* A point relative to the box's rectangle in the view; nothing for a
   null view. */
QOR_API void jmouse_setposition_box(object *view, object *box, double x, double y);
/* The cursor for the box's component in the view; with no view for the
   box in every view of its patcher; with no box for the view's canvas,
   shown at once. */
QOR_API void jmouse_setcursor(object *view, object *box, t_jmouse_cursortype type);
/* The same with a cursor of the surface's image, its hot spot at x, y. */
QOR_API void jmouse_setcursor_surface(object *view, object *box, t_jsurface *surface, int x,
                                      int y);

/* Displays in the toolkit's order, in global coordinates. A work area
   leaves out what the desktop reserves (panels). An index out of range
   gives a zero rect and scale factor 1. */
QOR_API qlong jmonitor_getnumdisplays(void);
QOR_API void jmonitor_getdisplayrect(qlong workarea, qlong displayindex, qrect *rect);
QOR_API void jmonitor_getdisplayrect_foralldisplays(qlong workarea, qrect *rect);
/* The display holding the point (truncated), else the nearest. */
QOR_API void jmonitor_getdisplayrect_forpoint(qpt *pt, qlong workarea, qrect *rect);
QOR_API double jmonitor_getdisplayscalefactor(qlong displayindex);
QOR_API double jmonitor_getdisplayscalefactor_forpoint(double x, double y);
/* Points between the desktop's interface scale and unscaled pixels:
   rounded (ties to even), divided (or multiplied) by the global scale,
   truncated; unchanged at scale 1. */
QOR_API qpt jmonitor_scale_pt(double x, double y);
QOR_API qpt jmonitor_unscale_pt(double x, double y);

QOR_END_DECLS

#endif
