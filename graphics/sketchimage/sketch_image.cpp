/*
** graphics/sketchimage/sketch_image.cpp
** "sketch_image": the class, making and freeing images, the size, loading
** files, taking the image of another object, and the messages that work
** on one image's pixels.
*/
#include "graphics/sketchimage/sketch_image.h"
#include "graphics/graphics_entries.h"
#include "graphics/resample/bitwrap.h"

#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/path.h"
#include "qor/post.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace qor {
namespace {

// Registers the image class and edits the 32-bit pixels of the one surface each object owns. The
// pixel messages read their atoms through the sketch_arg helpers, lock the surface with a
// SketchPixels, work on the bytes and report through sketch_answer. Loading, resizing, scaling and
// copying replace x->surface and must keep width and height in step with it. sketch_image_init has
// to run first, since sketch_image_new allocates from s_class.
qorclass *s_class = nullptr;

using Answer = void *;

// Fills every pixel of the image with the colour bytes.
void fill(t_sketch_image *x, const unsigned char bgra[4]) {
    // Without pixels the height stays 0, so the loops do not run on a null pointer.
    SketchPixels p(x->surface);
    for (int y = 0; y < p.height; ++y)
        for (int i = 0; i < p.width; ++i)
            std::memcpy(p.pixel(i, y), bgra, 4);
}

// Arguments come as red, green, blue, alpha from index first, while the bytes are stored blue
// first. Missing colours count as 0 and a missing alpha as 1, so a lone 1 gives the bytes 0, 0,
// 255, 255.
void colour_bytes(qlong argc, atom *argv, qlong first, unsigned char out[4]) {
    out[kRed] = sketch_byte(sketch_arg_float(argc, argv, first, 0));
    out[kGreen] = sketch_byte(sketch_arg_float(argc, argv, first + 1, 0));
    out[kBlue] = sketch_byte(sketch_arg_float(argc, argv, first + 2, 0));
    out[kAlpha] = sketch_byte(sketch_arg_float(argc, argv, first + 3, 1));
}

// Returns 0 when the image was replaced, else -1. The old surface is released after the new one
// has loaded, so a missing or unreadable file leaves the present image as it was.
qlong load_file(t_sketch_image *x, symbol *name) {
    if (!name || !name->name || !name->name[0])
        return -1;
    char file[PATH_CHARS_MAX];
    std::strncpy(file, name->name, 2047);
    // strncpy writes no terminator when the name has 2047 characters or more; longer names are cut
    // here.
    file[2047] = 0;
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != QERR_NONE) {
        object_error(&x->header, "sketch_image: can't find file %s", file);
        return -1;
    }
    // Collectives are read through a temporary copy there.
    t_jsurface *loaded = jgraphics_image_surface_create_from_file(file, path);
    if (!loaded)
        return -1;
    jgraphics_surface_destroy(x->surface);
    x->surface = loaded;
    x->width = loaded->image.getWidth();
    x->height = loaded->image.getHeight();
    return 0;
}

// Copies the surface whole, un-premultiplying when asked. The source may
// be the image's own surface: it is held until the copy is made.
bool copy_pixels(t_sketch_image *x, t_jsurface *from, bool unpremultiply) {
    // Rows are copied as width x 4 bytes, so a source with another pixel size is refused before
    // the image is touched.
    SketchPixels src(from, false);
    if (!src.data || src.pixel_stride != 4)
        return false;
    // This releases the image's old surface, which may be the one src reads; the reference held by
    // copy_surface keeps it alive.
    if (!sketch_image_resize(x, src.width, src.height))
        return false;
    SketchPixels dst(x->surface);
    if (!dst.data)
        return false;
    for (int y = 0; y < src.height; ++y) {
        std::memcpy(dst.pixel(0, y), src.pixel(0, y), size_t(src.width) * 4);
        if (!unpremultiply)
            continue;
        for (int i = 0; i < src.width; ++i) {
            unsigned char *p = dst.pixel(i, y);
            const unsigned a = p[kAlpha];
            // Alpha 0 would divide by zero below, and at 255 the colours are already right.
            if (a == 0 || a == 255)
                continue;
            // Divides by alpha in 16.16 fixed point. With alpha 128, v is 512: a byte of 64
            // becomes 32768 >> 8 = 128, while 200 gives 102400 and is held at 255.
            const unsigned v = 65536 / a;
            for (int c = 0; c < 3; ++c)
                p[c] = v * p[c] > 65535 ? 255 : (unsigned char)((v * p[c]) >> 8);
        }
    }
    return true;
}

bool copy_surface(t_sketch_image *x, t_jsurface *from, bool unpremultiply) {
    if (!from)
        return false;
    // The extra reference must be taken before copy_pixels and dropped after its locks have gone
    // out of scope.
    t_jsurface *held = jgraphics_surface_reference(from);
    const bool done = copy_pixels(x, held, unpremultiply);
    jgraphics_surface_destroy(held);
    return done;
}

void sketch_image_free(t_sketch_image *x) {
    jgraphics_surface_destroy(x->surface);
    x->surface = nullptr;
}

// Setter of the "size" attribute. One number gives a square, and values below 1 become 1. The
// rebuild discards the old picture, even if the size is unchanged.
qerr size_set(t_sketch_image *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    const qlong w = atom_getlong(argv);
    const qlong h = argc > 1 ? atom_getlong(argv + 1) : w;
    return sketch_image_resize(x, std::max<qlong>(1, w), std::max<qlong>(1, h)) ? QERR_NONE
                                                                                : QERR_GENERIC;
}

Answer m_read(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    return sketch_answer(rv, argc > 0 ? load_file(x, atom_getsym(argv)) : -1);
}

Answer m_setpixel(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    const qlong px = sketch_arg_long(argc, argv, 0, 0), py = sketch_arg_long(argc, argv, 1, 0);
    // Range checks come before the casts to int, so large coordinates cannot wrap into the image.
    // The second check uses the size of the locked bitmap itself.
    if (px < 0 || py < 0 || px >= x->width || py >= x->height)
        return sketch_answer(rv, -1);
    SketchPixels p(x->surface);
    if (!p.data || px >= p.width || py >= p.height)
        return sketch_answer(rv, -1);
    colour_bytes(argc, argv, 2, p.pixel(int(px), int(py)));
    return sketch_answer(rv, 0);
}

// The colour goes back in rv as an array of four floats, red first. A position outside the image,
// or a surface without pixels, gives opaque black (0, 0, 0, 1) and no error.
Answer m_getpixel(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    const qlong px = sketch_arg_long(argc, argv, 0, 0), py = sketch_arg_long(argc, argv, 1, 0);
    double rgba[4] = {0, 0, 0, 1};
    SketchPixels p(x->surface, false);
    if (p.data && px >= 0 && py >= 0 && px < p.width && py < p.height) {
        const unsigned char *b = p.pixel(int(px), int(py));
        rgba[0] = b[kRed] / 255.0;
        rgba[1] = b[kGreen] / 255.0;
        rgba[2] = b[kBlue] / 255.0;
        rgba[3] = b[kAlpha] / 255.0;
    }
    atom values[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(values + i, rgba[i]);
    if (rv)
        atom_setobj(rv, atomarray_new(4, values));
    return nullptr;
}

Answer m_clear(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    unsigned char bgra[4];
    colour_bytes(argc, argv, 0, bgra);
    fill(x, bgra);
    return sketch_answer(rv, 0);
}

// Sets one channel to the same value in all pixels. With no arguments this is red at 1; an unknown
// channel name is refused before the surface is locked.
Answer m_clearchannel(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    const int c = sketch_channel(argc > 0 ? atom_getsym(argv) : gensym("red"));
    if (c < 0)
        return sketch_answer(rv, -1);
    const unsigned char v = sketch_byte(sketch_arg_float(argc, argv, 1, 1));
    SketchPixels p(x->surface);
    for (int y = 0; y < p.height; ++y)
        for (int i = 0; i < p.width; ++i)
            p.pixel(i, y)[c] = v;
    return sketch_answer(rv, p.data ? 0 : -1);
}

// Sets alpha by how far each pixel's colour lies from a key colour. Arguments are the key's red,
// green and blue, the tolerance, the fade width, the alpha for matching pixels and the alpha for
// distant ones. Colour bytes are left alone.
Answer m_alphachroma(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    auto unit = [&](qlong i, double d) {
        return std::clamp(sketch_arg_float(argc, argv, i, d), 0.0, 1.0);
    };
    const int kr = int(unit(0, 0) * 255), kg = int(unit(1, 0) * 255), kb = int(unit(2, 0) * 255);
    // Distances below are sums of three byte differences, 0 to 765, so a tolerance of 1 covers 256
    // of them and not the whole range.
    const int t = int(std::fabs(sketch_arg_float(argc, argv, 3, 0)) * 256);
    const int f = int(std::fabs(sketch_arg_float(argc, argv, 4, 0)) * 256);
    const int lo = int(unit(5, 0) * 255), hi = int(unit(6, 1) * 255);
    SketchPixels p(x->surface);
    for (int y = 0; y < p.height; ++y)
        for (int i = 0; i < p.width; ++i) {
            unsigned char *b = p.pixel(i, y);
            const int d =
                std::abs(kr - b[kRed]) + std::abs(kg - b[kGreen]) + std::abs(kb - b[kBlue]);
            // With a fade of 0 these first two cases cover all distances, which keeps the division
            // by f away from zero.
            if (d <= t)
                b[kAlpha] = (unsigned char)lo;
            else if (d >= t + f)
                b[kAlpha] = (unsigned char)hi;
            else
                b[kAlpha] = (unsigned char)(lo + (((hi - lo) * (((d - t) * 256) / f)) >> 8));
        }
    return sketch_answer(rv, p.data ? 0 : -1);
}

// Computes scale x value + offset for one channel, where an offset of 1 means 255. The defaults 1
// and 0 change nothing.
Answer m_adjustchannel(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    const int c = sketch_channel(argc > 0 ? atom_getsym(argv) : gensym("red"));
    if (c < 0)
        return sketch_answer(rv, -1);
    const int64_t s = int64_t(sketch_arg_float(argc, argv, 1, 1) * 256);
    const int64_t o = int64_t(sketch_arg_float(argc, argv, 2, 0) * 255);
    SketchPixels p(x->surface);
    for (int y = 0; y < p.height; ++y)
        for (int i = 0; i < p.width; ++i) {
            unsigned char &v = p.pixel(i, y)[c];
            // The scale has 8 fraction bits: 1.5 is 384, so a value of 100 gives 38400 >> 8 = 150,
            // and an offset of 0.1 adds 25 for 175. Clamping comes last, so a negative offset can
            // bring a too large product back into range.
            v = (unsigned char)std::clamp<int64_t>(o + ((s * v) >> 8), 0, 255);
        }
    return sketch_answer(rv, p.data ? 0 : -1);
}

// Both directions are on unless given as 0, so a bare message turns the image by 180 degrees. A
// middle column or row stays where it is.
Answer m_flip(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    const bool horizontal = sketch_arg_long(argc, argv, 0, 1) != 0;
    const bool vertical = sketch_arg_long(argc, argv, 1, 1) != 0;
    SketchPixels p(x->surface);
    if (!p.data)
        return sketch_answer(rv, -1);
    uint32_t a, b;
    if (horizontal)
        for (int y = 0; y < p.height; ++y)
            for (int i = 0, j = p.width - 1; i < j; ++i, --j) {
                std::memcpy(&a, p.pixel(i, y), 4);
                std::memcpy(&b, p.pixel(j, y), 4);
                std::memcpy(p.pixel(i, y), &b, 4);
                std::memcpy(p.pixel(j, y), &a, 4);
            }
    if (vertical)
        for (int y = 0, z = p.height - 1; y < z; ++y, --z)
            std::swap_ranges(p.pixel(0, y), p.pixel(0, y) + size_t(p.width) * 4, p.pixel(0, z));
    return sketch_answer(rv, 0);
}

// Mirrors the image on its main diagonal: a 3 x 2 image becomes 2 x 3, and pixel (2, 0) moves to
// (0, 2).
Answer m_swapxy(t_sketch_image *x, symbol *, qlong, atom *, atom *rv) {
    // The resize below releases x->surface, so this reference keeps the source pixels alive during
    // the copy.
    t_jsurface *old = jgraphics_surface_reference(x->surface);
    SketchPixels src(old, false);
    qlong result = -1;
    if (src.data && src.pixel_stride == 4 && sketch_image_resize(x, src.height, src.width)) {
        SketchPixels dst(x->surface);
        for (int y = 0; y < src.height; ++y)
            for (int i = 0; i < src.width; ++i)
                std::memcpy(dst.pixel(y, i), src.pixel(i, y), 4);
        result = 0;
    }
    // The lock has to end before the surface it points into can be destroyed.
    src.bitmap.reset();
    jgraphics_surface_destroy(old);
    return sketch_answer(rv, result);
}

// Borrows the locked bytes, so the result must not outlive the SketchPixels it came from.
t_bitwrap wrap_of(const SketchPixels &p) {
    return t_bitwrap{p.data, p.width, p.height, p.stride, 4, 8, 0, nullptr};
}

// Scales into a separate surface and swaps it in on success, so a failure leaves the old image and
// size. Sides below 4 become 4, and a missing height keeps the present one.
Answer m_scale(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    if (argc < 1)
        return sketch_answer(rv, -1);
    const qlong w = std::max<qlong>(4, sketch_arg_long(argc, argv, 0, x->width));
    const qlong h = std::max<qlong>(4, sketch_arg_long(argc, argv, 1, x->height));
    if (w > JGRAPHICS_SURFACE_SIDE_MAX || h > JGRAPHICS_SURFACE_SIDE_MAX) {
        object_error(&x->header, "sketch_image: size %ld x %ld is too large", long(w), long(h));
        return sketch_answer(rv, -1);
    }
    t_jsurface *scaled = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, int(w), int(h));
    if (!scaled) {
        object_error(&x->header, "sketch_image: could not create image");
        return sketch_answer(rv, -1);
    }
    qerr err = -1;
    {
        // Both locks end with this block, before either surface is destroyed.
        SketchPixels src(x->surface, false), dst(scaled);
        if (src.data && dst.data && src.pixel_stride == 4) {
            t_bitwrap from = wrap_of(src), to = wrap_of(dst);
            if (!kernel_table_of(bitwrap_mitchell_filter))
                bitwrap_init(); // a host that skipped the application's start-up
            // The support of 0 is not used here, since the default filter has its own table; if
            // that table cannot be had, the call fails.
            err = bitwrap_interp(&from, &to, bitwrap_filter_default(&from, &to), 0);
        }
    }
    if (err != QERR_NONE) {
        jgraphics_surface_destroy(scaled);
        return sketch_answer(rv, -1);
    }
    jgraphics_surface_destroy(x->surface);
    x->surface = scaled;
    x->width = w;
    x->height = h;
    return sketch_answer(rv, 0);
}

// Hands out the pointer without adding a reference, so a caller that keeps it past the next resize
// must take its own, as copy_surface does.
void *m_getsurface(t_sketch_image *x) { return x->surface; }

void add_methods(qorclass *c) {
    class_addmethod(c, as_method(m_read), "read", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_setpixel), "setpixel", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_getpixel), "getpixel", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_clear), "clear", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_clearchannel), "clearchannel", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_alphachroma), "alphachroma", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_adjustchannel), "adjustchannel", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_flip), "flip", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_swapxy), "swapxy", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_scale), "scale", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_getsurface), "getsurface", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_getsurface), "get_image_surface", ATOM_CANT, 0);
}

} // namespace

// The full value goes to rv when there is one; as a method result, anything but 0 becomes -1.
void *sketch_answer(atom *rv, qlong value) {
    if (rv)
        atom_setlong(rv, value);
    return reinterpret_cast<void *>(intptr_t(value == 0 ? 0 : -1));
}

// The count is tested before argv is touched, so argv may be null when argc is 0.
double sketch_arg_float(qlong argc, atom *argv, qlong i, double fallback) {
    return i < argc ? atom_getfloat(argv + i) : fallback;
}

qlong sketch_arg_long(qlong argc, atom *argv, qlong i, qlong fallback) {
    return i < argc ? atom_getlong(argv + i) : fallback;
}

int sketch_channel(symbol *name) {
    if (!name || !name->name)
        return -1;
    // The position in this list is the byte offset within a pixel, so the order must match
    // SketchChannel.
    static const char *const names[] = {"blue", "green", "red", "alpha"};
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(name->name, names[i]) == 0)
            return i;
    return -1;
}

unsigned char sketch_byte(double c) {
    if (c > 1)
        return 255;
    if (c < 0)
        return 0;
    // Truncates and does not round: 0.5 becomes 127, which getpixel reads back as about 0.498.
    return (unsigned char)(c * 255);
}

SketchPixels::SketchPixels(t_jsurface *surface, bool write) {
    // Leaves data null and the sizes 0, so loops over the pixels end at once; code that uses data
    // directly must test it.
    if (!surface || !surface->image.isValid())
        return;
    bitmap = std::make_unique<juce::Image::BitmapData>(surface->image,
                                                       write ? juce::Image::BitmapData::readWrite
                                                             : juce::Image::BitmapData::readOnly);
    data = bitmap->data;
    width = bitmap->width;
    height = bitmap->height;
    stride = bitmap->lineStride;
    pixel_stride = bitmap->pixelStride;
}

bool sketch_image_rebuild(t_sketch_image *x) {
    // The old surface goes first, so a failure below leaves the image with none, and code still
    // reading the old pixels needs its own reference.
    jgraphics_surface_destroy(x->surface);
    x->surface =
        jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, int(x->width), int(x->height));
    if (!x->surface) {
        object_error(&x->header, "sketch_image: could not create image");
        return false;
    }
    const unsigned char black[4] = {0, 0, 0, 255};
    fill(x, black);
    return true;
}

// A side that is too large is refused before anything changes, so the old image survives.
// Otherwise the old pixels are gone, and a side below 1 becomes 1.
bool sketch_image_resize(t_sketch_image *x, qlong width, qlong height) {
    if (width > JGRAPHICS_SURFACE_SIDE_MAX || height > JGRAPHICS_SURFACE_SIDE_MAX) {
        object_error(&x->header, "sketch_image: size %ld x %ld is too large", long(width),
                     long(height));
        return false;
    }
    x->width = std::max<qlong>(1, width);
    x->height = std::max<qlong>(1, height);
    return sketch_image_rebuild(x);
}

// The surface is borrowed from the source object. Mgraphics objects get a null surface here, since
// sketch_image_fromobject handles them itself.
SketchSource sketch_source_of(object *source) {
    SketchSource out;
    symbol *name = source ? object_classname(source) : nullptr;
    if (!name || !name->name)
        return out;
    if (std::strcmp(name->name, "sketch_image") == 0) {
        out.surface = static_cast<t_jsurface *>(object_method(source, gensym("getsurface")));
    } else if (std::strcmp(name->name, "sketch") == 0) {
        out.surface = static_cast<t_jsurface *>(object_method(source, gensym("getsurface")));
        out.fixed_alpha = true;
        out.two_by_two = object_attr_getlong(source, gensym("fsaa")) != 0;
    }
    return out;
}

qlong sketch_image_fromobject(t_sketch_image *x, object *source) {
    symbol *name = source ? object_classname(source) : nullptr;
    const char *kind = name && name->name ? name->name : "";
    if (std::strcmp(kind, "sketch_image") == 0) {
        copy_surface(x, static_cast<t_jsurface *>(object_method(source, gensym("getsurface"))),
                     false);
    } else if (std::strcmp(kind, "mgraphics") == 0 || std::strcmp(kind, "mgraphics_pattern") == 0) {
        copy_surface(
            x, static_cast<t_jsurface *>(object_method(source, gensym("get_surface_private"))),
            true);
    } else if (std::strcmp(kind, "sketch") == 0) {
        const SketchSource s = sketch_source_of(source);
        const int w = jgraphics_image_surface_get_width(s.surface);
        const int h = jgraphics_image_surface_get_height(s.surface);
        // With "fsaa" on, the surface has two pixels per image pixel each way, so 640 x 480 gives
        // an image of 320 x 240.
        if (s.surface && sketch_image_resize(x, s.two_by_two ? w / 2 : w, s.two_by_two ? h / 2 : h))
            sketch_image_copy_rect(x, s, false, 1, 0, 0, 0, 0, 0, 0);
    }
    // The result depends on the image having a surface, not on the copy: an unknown kind of object
    // leaves an existing image unchanged and still answers 0.
    if (x->surface)
        return 0;
    sketch_image_rebuild(x);
    return -1;
}

// An object or file name may come first, then width and height; a missing height repeats the
// width. When the source loads, its own size stands and the numbers go unused; they serve as the
// size of the black image made when it fails.
t_sketch_image *sketch_image_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<t_sketch_image *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->width = x->height = 32;
    // Must be null before the source is tried, because sketch_image_fromobject tests it to tell
    // whether an image was made.
    x->surface = nullptr;
    const qlong first = argc > 0 ? atom_gettype(argv) : qlong(ATOM_NONE);
    const bool source = first == ATOM_OBJ || first == ATOM_SYM;
    const qlong sizes = source ? 1 : 0;
    if (argc > sizes) {
        x->width = std::max<qlong>(1, sketch_arg_long(argc, argv, sizes, 32));
        x->height = std::max<qlong>(1, sketch_arg_long(argc, argv, sizes + 1, x->width));
    }
    qlong got = -1;
    if (first == ATOM_OBJ)
        got = sketch_image_fromobject(x, static_cast<object *>(atom_getobj(argv)));
    else if (first == ATOM_SYM)
        got = load_file(x, atom_getsym(argv));
    // If the size is refused or no surface can be made, the object is still returned, with size 0
    // x 0, so setpixel refuses all coordinates.
    if (got != 0 && !sketch_image_resize(x, x->width, x->height))
        x->width = x->height = 0;
    return x;
}

} // namespace qor

using namespace qor;

extern "C" {

void sketch_image_init() {
    if (s_class)
        return;
    qor::edge(0, [] {
        qorclass *c =
            class_new("sketch_image", as_method(sketch_image_new), as_method(sketch_image_free),
                      sizeof(t_sketch_image), nullptr, ATOM_GIMME, 0);
        if (!c)
            return 0;
        class_obexoffset_set(c, offsetof(t_sketch_image, obex));
        // The attribute spans two longs starting at width, so height must directly follow width in
        // t_sketch_image.
        class_addattr(c, attr_offset_array_new(gensym("size"), gensym("long"), 2, 0, nullptr,
                                               as_method(size_set), 0,
                                               offsetof(t_sketch_image, width)));
        add_methods(c);
        sketch_image_add_copy_methods(c);
        sketch_image_add_matrix_methods(c);
        class_register(gensym("nobox"), c);
        // Set last, so a set-up that stops earlier leaves s_class null and a later call can try
        // again.
        s_class = c;
        return 0;
    });
}

} // extern "C"
