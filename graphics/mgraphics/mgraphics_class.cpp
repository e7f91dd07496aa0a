/*
** graphics/mgraphics/mgraphics_class.cpp
** "mgraphics": making and freeing the object, its attributes, the class
** set-up of all four scriptable drawing classes, and what their methods
** share (numbers, relative coordinates, answers).
*/
#include "graphics/mgraphics/mgraphics_record.h"

#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "qor/symbol.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/obex.h"
#include "qor/post.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace qor {
namespace {

// Null until make_classes has made the class, and for good if class_new fails, because s_once lets
// the set-up run once.
qorclass *s_class = nullptr;
std::once_flag s_once;

bool side_refused(object *x, qlong w, qlong h) {
    if (w <= kMgraphicsSideMax && h <= kMgraphicsSideMax)
        return false;
    object_error(x, "mgraphics: size %ld x %ld is too large (at most %ld a side)", long(w),
                 long(h), long(kMgraphicsSideMax));
    return true;
}

// Sets the reference size of relative coordinates; each side at least 1.
qerr size_set(t_mgraphics *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    // Sides below 1 become 1 and a lone number makes a square: 300 gives 300 x 300, and 0 20 gives
    // 1 x 20.
    const qlong w = std::max<qlong>(1, atom_getlong(argv));
    const qlong h = std::max<qlong>(1, argc > 1 ? atom_getlong(argv + 1) : w);
    if (side_refused(&x->header, w, h))
        return QERR_GENERIC;
    // Written after both sides have passed, so a refused size leaves the old pair whole.
    x->size[0] = w;
    x->size[1] = h;
    return QERR_NONE;
}

void add_long(qorclass *c, const char *name, size_t offset) {
    class_addattr(c, attr_offset_new(gensym(name), gensym("long"), 0, nullptr, nullptr,
                                     qlong(offset)));
}

void make_classes() {
    qor::edge(0, [] {
        qorclass *c = class_new("mgraphics", as_method(mgraphics_new), as_method(mgraphics_free),
                                sizeof(t_mgraphics), nullptr, ATOM_GIMME, 0);
        if (!c)
            return 0;
        class_obexoffset_set(c, offsetof(t_mgraphics, obex));
        add_long(c, "autosketch", offsetof(t_mgraphics, autosketch));
        add_long(c, "autopaint", offsetof(t_mgraphics, autopaint));
        add_long(c, "autofill", offsetof(t_mgraphics, autofill));
        add_long(c, "relative_coords", offsetof(t_mgraphics, relative_coords));
        class_addattr(c, attr_offset_new(gensym("jgraphics"), gensym("object"),
                                         ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET, nullptr,
                                         nullptr, qlong(offsetof(t_mgraphics, jgraphics))));
        class_addattr(c, attr_offset_new(gensym("view"), gensym("object"),
                                         ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET, nullptr,
                                         nullptr, qlong(offsetof(t_mgraphics, view))));
        // size has a setter of its own because a plain store would skip the clamping and the limit
        // in size_set.
        class_addattr(c, attr_offset_array_new(gensym("size"), gensym("long"), 2, 0, nullptr,
                                               as_method(size_set), 0,
                                               offsetof(t_mgraphics, size)));
        mgraphics_add_dispatch(c);
        mgraphics_add_own_methods(c);
        mgraphics_add_image_methods(c);
        class_register(gensym("nobox"), c);
        s_class = c;
        mgraphics_pattern_initclass();
        mgraphics_path_initclass();
        mgraphics_svg_initclass();
        return 0;
    });
}

// The exponent field of the double: 0 and 1 hold zero, the subnormals and
// the smallest normals, 2046 and 2047 the largest, infinities and NaN.
bool unusable(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // The mask drops the sign: -2.0 shifts to 3072 and masks to 1024, while 1.0 gives 1023; both
    // are usable.
    const unsigned exponent = unsigned(bits >> 52) & 0x7ff;
    return exponent <= 1 || exponent >= 2046;
}

} // namespace

// Turns infinities, NaN and extreme magnitudes into 0, so the drawing calls receive ordinary
// numbers.
double mgraphics_number(const atom *a) {
    const double v = atom_getfloat(a);
    return unusable(v) ? 0 : v;
}

// The fallback stands in for a missing argument; one that is present but unusable becomes 0, not
// the fallback.
double mgraphics_arg(qlong argc, const atom *argv, qlong i, double fallback) {
    return argv && i < argc ? mgraphics_number(argv + i) : fallback;
}

// Relative y runs from 1 at the top to -1 at the bottom, and x from -aspect to aspect. With size
// 200 x 100, (-2, 1) becomes (0, 0) and (0, 0) becomes (100, 50).
void mgraphics_point_from_relative(const t_mgraphics *x, double *px, double *py) {
    const double h = double(x->size[1]);
    // A height of 0, which an object with an owner starts with, gives aspect 0 and so the point
    // (0, 0) instead of a division by zero.
    const double aspect = h > 0 ? double(x->size[0]) / h : 0;
    *px = (*px + aspect) * h / 2;
    *py = (1 - *py) * h / 2;
}

void mgraphics_point_to_relative(const t_mgraphics *x, double *px, double *py) {
    const double h = double(x->size[1]);
    // Without a height there is no scale to divide by, so the point stays as it is. For 200 x 100,
    // (150, 25) becomes (1, 0.5).
    if (h <= 0)
        return;
    const double aspect = double(x->size[0]) / h;
    *px = 2 * *px / h - aspect;
    *py = 1 - 2 * *py / h;
}

// A length has no origin to shift: 0.5 at height 100 is 25 pixels, for widths and heights alike.
double mgraphics_length_from_relative(const t_mgraphics *x, double d) {
    return d * double(x->size[1]) / 2;
}

void *mgraphics_answer_long(atom *rv, qlong value) {
    if (rv)
        atom_setlong(rv, value);
    return nullptr;
}

void *mgraphics_answer_floats(atom *rv, const double *values, qlong count) {
    if (!rv)
        return mgraphics_fail();
    // Room for the six numbers of get_matrix; count must not go past 8.
    atom list[8];
    for (qlong i = 0; i < count && i < 8; ++i)
        atom_setfloat(list + i, values[i]);
    atom_setobj(rv, atomarray_new(count, list));
    return nullptr;
}

// Takes over o: it goes into rv or, when there is nowhere to put it, is freed, so callers can pass
// a fresh wrapper without keeping it.
void *mgraphics_answer_object(atom *rv, object *o) {
    if (!rv || !o) {
        if (o)
            object_free(o);
        return mgraphics_fail();
    }
    atom_setobj(rv, o);
    return nullptr;
}

// The value -1 cannot be mistaken for the null that methods return on success.
void *mgraphics_fail() { return reinterpret_cast<void *>(intptr_t(-1)); }

} // namespace qor

using namespace qor;

extern "C" {

void mgraphics_initclass(void) { std::call_once(s_once, make_classes); }

t_mgraphics *mgraphics_new(symbol *, qlong argc, atom *argv) {
    if (!s_class)
        mgraphics_initclass();
    if (!s_class)
        return nullptr;
    auto *x = static_cast<t_mgraphics *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->autosketch = 1;
    x->autopaint = x->autofill = x->relative_coords = 0;
    // Cleared before any early exit, because object_free on the error paths leads to
    // mgraphics_free, which reads these fields.
    x->jgraphics = nullptr;
    x->surface = nullptr;
    x->owner = x->view = nullptr;
    x->size[0] = x->size[1] = 0;
    // An object as first argument becomes the owner. No surface is made then, and drawing messages
    // report a missing context until jgraphics is set from elsewhere.
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ) {
        x->owner = static_cast<object *>(atom_getobj(argv));
        return x;
    }
    qlong w = 64, h = 64;
    if (argc > 0 && argv) {
        w = std::max<qlong>(1, atom_getlong(argv));
        h = argc > 1 ? std::max<qlong>(1, atom_getlong(argv + 1)) : w;
    }
    if (side_refused(&x->header, w, h)) {
        object_free(x);
        return nullptr;
    }
    x->surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, int(w), int(h));
    x->jgraphics = x->surface ? jgraphics_create(x->surface) : nullptr;
    if (!x->jgraphics) {
        object_error(&x->header, "mgraphics: could not make a %ld x %ld surface", long(w),
                     long(h));
        object_free(x);
        return nullptr;
    }
    x->size[0] = w;
    x->size[1] = h;
    return x;
}

void mgraphics_free(t_mgraphics *x) {
    // With an owner, the context was not made here and is left alone.
    if (!x || x->owner)
        return;
    jgraphics_destroy(x->jgraphics);
    jgraphics_surface_destroy(x->surface);
    x->jgraphics = nullptr;
    x->surface = nullptr;
}

} // extern "C"
