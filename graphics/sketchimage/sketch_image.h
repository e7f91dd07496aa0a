/*
** graphics/sketchimage/sketch_image.h
** The image object "sketch_image": one ARGB surface whose bytes its
** messages read and write directly, colour never premultiplied.
*/
#pragma once

#include "graphics/surface/surface_record.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/symbol.h"

struct t_sketch_image {
    object header;
    void *obex;
    qlong width;
    qlong height;
    t_jsurface *surface; // owned
};

namespace qor {

/* Byte order of a pixel in memory. */
enum SketchChannel { kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3 };

/* The byte of a colour component: 255 above 1, 0 below 0, else
   trunc(c x 255). */
unsigned char sketch_byte(double c);

/* Write access to an image's pixels while it lives; data is null when
   the surface has none. */
struct SketchPixels {
    explicit SketchPixels(t_jsurface *surface, bool write = true);
    unsigned char *pixel(int x, int y) const { return data + ptrdiff_t(y) * stride + x * 4; }
    std::unique_ptr<juce::Image::BitmapData> bitmap;
    unsigned char *data = nullptr;
    int width = 0, height = 0, stride = 0, pixel_stride = 0;
};

/* Replaces the surface with a new opaque black one of the image's size;
   false, with the error posted, when none can be made. */
bool sketch_image_rebuild(t_sketch_image *x);
/* Sets the size (sides above the largest are refused with an error) and
   rebuilds. */
bool sketch_image_resize(t_sketch_image *x, qlong width, qlong height);
/* A new image: 32 x 32 opaque black; an object or a file name as the only
   argument gives its image; numbers (after it or alone) give the size,
   each at least 1. */
t_sketch_image *sketch_image_new(symbol *name, qlong argc, atom *argv);

/* Copies a source object's image (a "sketch_image", an "mgraphics" or
   "mgraphics_pattern" surface unpremultiplied, a "sketch" through a
   whole-image copy). 0, or -1 when the image has no surface after it. */
qlong sketch_image_fromobject(t_sketch_image *x, object *source);

/* What the messages share: the answer (a long in rv, and 0 or -1 as the
   method's result), numbers and channel names among the arguments
   (defaults for those missing), the byte index of a channel name (-1
   for another name). */
void *sketch_answer(atom *rv, qlong value);
double sketch_arg_float(qlong argc, atom *argv, qlong i, double fallback);
qlong sketch_arg_long(qlong argc, atom *argv, qlong i, qlong fallback);
int sketch_channel(symbol *name);

/* A named matrix's description as the video extension's "getinfo" and
   "setinfo" take it; dimstride[0] is the bytes per cell, dimstride[1]
   the bytes per row. */
struct SketchMatrixInfo {
    qlong size;
    symbol *type;
    qlong flags;
    qlong dimcount;
    qlong dim[32];
    qlong dimstride[32];
    qlong planecount;
};

/* The messages of other files of the class. */
void sketch_image_add_copy_methods(qorclass *c);
void sketch_image_add_matrix_methods(qorclass *c);

/* What a source object offers to copies: its surface and whether it is a
   "sketch" (fixed alpha) with its "fsaa" on (2 x 2 source). Null
   surface for anything else. */
struct SketchSource {
    t_jsurface *surface = nullptr;
    bool fixed_alpha = false;
    bool two_by_two = false;
};
SketchSource sketch_source_of(object *source);

/* Copies a rectangle of the source into the image; the arguments after
   the source are blend alpha (blend only), destination x, y, source x, y,
   width, height. 0, or -1 when a surface cannot be locked. */
qlong sketch_image_copy_rect(t_sketch_image *x, const SketchSource &source, bool blend,
                             double alpha, qlong dx, qlong dy, qlong sx, qlong sy, qlong w,
                             qlong h);

} // namespace qor
