/*
** graphics/sketchimage/sketch_image_copy.cpp
** Copies into a "sketch_image" from another image: rectangles of pixels,
** plain or blended, and single channels.
*/
#include "graphics/sketchimage/sketch_image.h"

#include "core/classes/class_record.h"
#include "qor/class.h"

#include <algorithm>
#include <cstring>

namespace qor {
namespace {

using Answer = void *;

// Reads pixels from another image's surface and writes them into the sketch image's own, clipped
// to what both hold. The message handlers parse the arguments; the blending forms take a weight
// after the source object, which moves the later arguments up by one. The rectangle handlers end
// in sketch_image_copy_rect, while the channel handlers share a loop of their own. Both paths take
// a reference on the source surface before opening its pixels and give it back once the pixel
// views are gone.
object *arg_object(qlong argc, atom *argv) {
    return argc > 0 && atom_gettype(argv) == ATOM_OBJ ? static_cast<object *>(atom_getobj(argv))
                                                      : nullptr;
}

symbol *arg_channel(qlong argc, atom *argv, qlong i) {
    return i < argc ? atom_getsym(argv + i) : gensym("red");
}

// The source pixel at (x, y) in image pixels: a 2 x 2 source averages its
// block.
void source_pixel(const SketchPixels &src, bool two_by_two, int x, int y, unsigned char out[4]) {
    if (!two_by_two) {
        std::memcpy(out, src.pixel(x, y), 4);
        return;
    }
    // Image pixel (3, 1) averages source pixels (6, 2), (7, 2), (6, 3) and (7, 3). The shift drops
    // the fraction, so 10, 11, 11, 11 gives 43 >> 2 = 10.
    const unsigned char *a = src.pixel(2 * x, 2 * y), *b = src.pixel(2 * x + 1, 2 * y);
    const unsigned char *c = src.pixel(2 * x, 2 * y + 1), *d = src.pixel(2 * x + 1, 2 * y + 1);
    for (int i = 0; i < 4; ++i)
        out[i] = (unsigned char)((a[i] + b[i] + c[i] + d[i]) >> 2);
}

Answer pixels(t_sketch_image *x, qlong argc, atom *argv, atom *rv, bool blend) {
    const SketchSource source = sketch_source_of(arg_object(argc, argv));
    if (!source.surface)
        return sketch_answer(rv, 0);
    // The six numbers start here: destination x and y, source x and y, width and height. Each
    // defaults to 0, and a width or height of 0 later selects the whole source.
    const qlong at = blend ? 2 : 1;
    const double alpha = blend ? sketch_arg_float(argc, argv, 1, 1) : 1;
    return sketch_answer(
        rv, sketch_image_copy_rect(
                x, source, blend, alpha, sketch_arg_long(argc, argv, at, 0),
                sketch_arg_long(argc, argv, at + 1, 0), sketch_arg_long(argc, argv, at + 2, 0),
                sketch_arg_long(argc, argv, at + 3, 0), sketch_arg_long(argc, argv, at + 4, 0),
                sketch_arg_long(argc, argv, at + 5, 0)));
}

Answer m_copypixels(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    return pixels(x, argc, argv, rv, false);
}

Answer m_blendpixels(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    return pixels(x, argc, argv, rv, true);
}

Answer channel(t_sketch_image *x, qlong argc, atom *argv, atom *rv, bool blend) {
    const SketchSource source = sketch_source_of(arg_object(argc, argv));
    const qlong at = blend ? 2 : 1;
    const int from = sketch_channel(arg_channel(argc, argv, at));
    const int to = sketch_channel(arg_channel(argc, argv, at + 1));
    if (!source.surface || from < 0 || to < 0)
        return sketch_answer(rv, -1);
    const bool invert = sketch_arg_long(argc, argv, at + 2, 0) != 0;
    // The blend weight is kept to 0..256: beyond it the old byte would get
    // a negative weight and the sum wrap around.
    const int64_t level =
        blend ? std::clamp<int64_t>(int64_t(sketch_arg_float(argc, argv, 1, 1) * 256), 0, 256)
              : 256;
    // The reference keeps the source surface alive while its pixels are open. The inner block ends
    // both views before the reference is dropped, since dropping the last one frees the surface.
    t_jsurface *held = jgraphics_surface_reference(source.surface);
    qlong result = -1;
    {
        SketchPixels src(held, false), dst(x->surface);
        if (src.data && dst.data && src.pixel_stride == 4) {
            // No scaling: the two images are matched at their top left corners and only the
            // overlap is changed.
            const int w = std::min(src.width, dst.width), h = std::min(src.height, dst.height);
            for (int y = 0; y < h; ++y)
                for (int i = 0; i < w; ++i) {
                    int v = src.pixel(i, y)[from];
                    if (invert)
                        v = 255 - v;
                    unsigned char &old = dst.pixel(i, y)[to];
                    // At weight 0.5 the level is 128, so 200 over 100 gives (25600 + 12800) >> 8 =
                    // 150. Level 256 leaves exactly v, which is how the plain copy shares this
                    // line.
                    old = (unsigned char)std::clamp<int64_t>(
                        (level * v + int64_t(old) * (256 - level)) >> 8, 0, 255);
                }
            result = 0;
        }
    }
    jgraphics_surface_destroy(held);
    return sketch_answer(rv, result);
}

Answer m_copychannel(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    return channel(x, argc, argv, rv, false);
}

Answer m_blendchannel(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    return channel(x, argc, argv, rv, true);
}

} // namespace

// Answers -1 when either image has no pixels to work on or the source pixels are not 4 bytes each,
// and 0 otherwise, even if clipping leaves nothing to copy.
qlong sketch_image_copy_rect(t_sketch_image *x, const SketchSource &source, bool blend,
                             double alpha, qlong dx, qlong dy, qlong sx, qlong sy, qlong w,
                             qlong h) {
    t_jsurface *held = jgraphics_surface_reference(source.surface);
    qlong result = -1;
    {
        SketchPixels src(held, false), dst(x->surface);
        if (src.data && dst.data && src.pixel_stride == 4) {
            result = 0;
            const bool quad = source.two_by_two;
            const qlong sw = quad ? src.width / 2 : src.width;
            const qlong sh = quad ? src.height / 2 : src.height;
            if (w < 1 || h < 1)
                w = sw, h = sh;
            sx = std::max<qlong>(sx, 0);
            sy = std::max<qlong>(sy, 0);
            // Cutting off the part left of the destination moves the source start by the same
            // amount: dx -10 with w 50 and sx 0 becomes dx 0, w 40, sx 10. This must come before
            // the limits below, which rely on dx and sx being final.
            if (dx < 0)
                w += dx, sx -= dx, dx = 0;
            if (dy < 0)
                h += dy, sy -= dy, dy = 0;
            w = std::min({w, qlong(dst.width) - dx, sw - sx});
            h = std::min({h, qlong(dst.height) - dy, sh - sy});
            const double v = std::clamp(alpha, 0.0, 1.0);
            // With a fixed alpha, g is itself an alpha byte, 0..255. Otherwise it is a factor,
            // 0..256, that scales each pixel's own alpha, so that 256 leaves that alpha unchanged.
            const int g = source.fixed_alpha ? int(v * 255) : int(v * 256);
            if (sx < sw && sy < sh && dx < dst.width && dy < dst.height && w > 0 && h > 0)
                for (qlong y = 0; y < h; ++y)
                    for (qlong i = 0; i < w; ++i) {
                        unsigned char s[4];
                        source_pixel(src, quad, int(sx + i), int(sy + y), s);
                        unsigned char *d = dst.pixel(int(dx + i), int(dy + y));
                        if (!blend) {
                            std::memcpy(d, s, 3);
                            d[kAlpha] = source.fixed_alpha ? (unsigned char)g : s[kAlpha];
                            continue;
                        }
                        int weight = source.fixed_alpha ? g : (g * s[kAlpha]) >> 8;
                        // Full weight has to be 256 for the shift by 8 to return the source byte:
                        // 255 over 0 at weight 255 would give 254.
                        if (weight == 255)
                            weight = 256;
                        for (int c = 0; c < 3; ++c)
                            d[c] = (unsigned char)((s[c] * weight + d[c] * (256 - weight)) >> 8);
                    }
        }
    }
    jgraphics_surface_destroy(held);
    return result;
}

void sketch_image_add_copy_methods(qorclass *c) {
    class_addmethod(c, as_method(m_copypixels), "copypixels", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_blendpixels), "blendpixels", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_copychannel), "copychannel", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_blendchannel), "blendchannel", ATOM_GIMMEBACK, 0);
}

} // namespace qor
