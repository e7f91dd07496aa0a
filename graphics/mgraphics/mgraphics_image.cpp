/*
** graphics/mgraphics/mgraphics_image.cpp
** Images and drawings as "mgraphics" arguments: finding the surface that
** the arguments name, drawing it whole or in part, making a pattern of it,
** and rendering an SVG drawing.
*/
#include "graphics/mgraphics/mgraphics_record.h"

#include "core/classes/class_record.h"
#include "graphics/graphics_entries.h"
#include "qor/symbol.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/post.h"

namespace qor {
namespace {

using Answer = void *;

// A surface found for the length of one message, let go after it.
struct ImageArg {
    ImageArg(qlong argc, atom *argv) {
        surface = mgraphics_image_surface_from_args(argc, argv, &owned, &temporary);
    }
    // Runs on each return path of the methods that hold one, so they need no clean-up. The surface
    // goes before the object it may have come from.
    ~ImageArg() {
        if (owned)
            jgraphics_surface_destroy(surface);
        if (temporary)
            object_free(temporary);
    }
    // A copy would release the same surface and object twice.
    ImageArg(const ImageArg &) = delete;
    ImageArg &operator=(const ImageArg &) = delete;
    t_jsurface *surface = nullptr;
    long owned = 0;
    object *temporary = nullptr;
};

// Gives 1 when a wug_matrix keyword stands before the image argument, else 0. The type is tested
// first, so a number or an object there is no keyword.
qlong skipped(qlong argc, atom *argv) {
    return argc > 0 && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) == gensym("wug_matrix")
               ? 1
               : 0;
}

Answer m_pattern_create_for_surface(t_mgraphics *, symbol *, qlong argc, atom *argv, atom *rv) {
    // Stays alive until the pattern has been made from its surface.
    ImageArg image(argc, argv);
    if (!image.surface)
        return mgraphics_fail();
    return mgraphics_answer_object(
        rv, mgraphics_pattern_wrap(jgraphics_pattern_create_for_surface(image.surface)));
}

qrect rect_at(qlong argc, atom *argv, qlong first) {
    return {mgraphics_arg(argc, argv, first, 0), mgraphics_arg(argc, argv, first + 1, 0),
            mgraphics_arg(argc, argv, first + 2, 0), mgraphics_arg(argc, argv, first + 3, 0)};
}

Answer m_image_surface_draw(t_mgraphics *x, symbol *, qlong argc, atom *argv) {
    if (!x->jgraphics || argc < 1)
        return mgraphics_fail();
    ImageArg image(argc, argv);
    if (!image.surface)
        return mgraphics_fail();
    const qlong skip = skipped(argc, argv);
    // Counts the image itself plus its numbers. Nine means source and destination: 0 0 32 32 10 10
    // 64 64 draws a 32 x 32 part at (10, 10) as 64 x 64. Five to eight use the first rectangle for
    // both, fewer the whole image.
    const qlong count = argc - skip;
    atom *rest = argv + skip;
    qrect src = {0, 0, double(jgraphics_image_surface_get_width(image.surface)),
                 double(jgraphics_image_surface_get_height(image.surface))};
    qrect dst = src;
    if (count >= 9) {
        src = rect_at(count, rest, 1);
        dst = rect_at(count, rest, 5);
    } else if (count >= 5) {
        src = dst = rect_at(count, rest, 1);
    }
    // The source rectangle stays in image pixels; just the destination follows relative
    // coordinates.
    if (x->relative_coords) {
        mgraphics_point_from_relative(x, &dst.x, &dst.y);
        dst.width = mgraphics_length_from_relative(x, dst.width);
        dst.height = mgraphics_length_from_relative(x, dst.height);
    }
    jgraphics_image_surface_draw(x->jgraphics, image.surface, src, dst);
    return nullptr;
}

Answer m_image_surface_draw_fast(t_mgraphics *x, symbol *, qlong argc, atom *argv) {
    if (!x->jgraphics || argc < 1)
        return mgraphics_fail();
    ImageArg image(argc, argv);
    if (image.surface)
        jgraphics_image_surface_draw_fast(x->jgraphics, image.surface);
    return nullptr;
}

void render(t_mgraphics *x, t_jsvg *svg, qlong argc, atom *argv) {
    if (!svg)
        return;
    // The drawing, four numbers for a rectangle and an optional sixth argument, 1 when absent.
    // With fewer than five arguments the drawing is rendered without a rectangle.
    if (argc >= 5) {
        qrect r = rect_at(argc, argv, 1);
        jgraphics_draw_jsvg(x->jgraphics, svg, &r, 0, mgraphics_arg(argc, argv, 5, 1));
    } else {
        jsvg_render(svg, x->jgraphics);
    }
}

Answer m_svg_render(t_mgraphics *x, symbol *, qlong argc, atom *argv) {
    if (!x->jgraphics || argc < 1)
        return mgraphics_fail();
    t_mgraphics_svg *given = atom_gettype(argv) == ATOM_OBJ
                                 ? mgraphics_svg_of(static_cast<object *>(atom_getobj(argv)))
                                 : nullptr;
    // Anything but a ready SVG object is handed on as one atom to make one from. That object is
    // freed at the end, while a given one stays with its holder.
    t_mgraphics_svg *made = given ? nullptr : mgraphics_svg_new_from(1, argv);
    t_mgraphics_svg *from = given ? given : made;
    if (from) {
        // Tells whether this method must destroy the drawing, which it does before it frees made.
        bool copy = false;
        t_jsvg *svg = mgraphics_svg_drawing(from, &copy);
        render(x, svg, argc, argv);
        if (copy)
            jsvg_destroy(svg);
    }
    if (made)
        object_free(made);
    return nullptr;
}

t_jsurface *named_surface(symbol *name, long *owned, object **temporary) {
    // A registered matrix of that name comes before an image. Its surface is owned by the caller,
    // while an image's surface comes with the temporary object it was read from; *owned keeps the
    // caller's 0 then.
    if (auto *matrix = static_cast<object *>(object_findregistered(gensym("plivet"), name))) {
        auto *s = reinterpret_cast<t_jsurface *>(object_method(matrix, gensym("get_image_surface")));
        *owned = s ? 1 : 0;
        return s;
    }
    sketch_image_init(); // a host that skipped the patcher interface's start-up
    atom a;
    atom_setsym(&a, name);
    auto *image = static_cast<object *>(
        object_new_typed(gensym("nobox"), gensym("sketch_image"), 1, &a));
    if (!image)
        return nullptr;
    *temporary = image;
    return reinterpret_cast<t_jsurface *>(object_method(image, gensym("get_image_surface")));
}

} // namespace

void mgraphics_add_image_methods(qorclass *c) {
    class_addmethod(c, as_method(m_pattern_create_for_surface), "pattern_create_for_surface",
                    ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_image_surface_draw), "image_surface_draw", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_image_surface_draw_fast), "image_surface_draw_fast",
                    ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_svg_render), "svg_render", ATOM_GIMME, 0);
    object_addattr_parse(class_getmethod_object(c, gensym("svg_render")), gensym("atomex"),
                         gensym("long"), 0, "1");
}

} // namespace qor

using namespace qor;

extern "C" {

// Finds the surface for a name or an object. A nonzero *owned means the caller destroys the
// surface; a non-null *temporary must be freed after the last use of the surface. For an object
// argument neither is set.
t_jsurface *mgraphics_image_surface_from_args(qlong argc, atom *argv, long *owned,
                                              object **temporary) {
    long own = 0;
    object *temp = nullptr;
    t_jsurface *found = nullptr;
    const qlong skip = argv ? skipped(argc, argv) : 0;
    if (argv && argc > skip) {
        atom *a = argv + skip;
        if (atom_gettype(a) == ATOM_SYM)
            found = named_surface(atom_getsym(a), &own, &temp);
        else if (atom_gettype(a) == ATOM_OBJ && atom_getobj(a))
            found = reinterpret_cast<t_jsurface *>(
                object_method(atom_getobj(a), gensym("get_image_surface")));
    }
    // Without a place to report ownership the surface is destroyed and null returned, since the
    // caller could not know to release it.
    if (owned)
        *owned = own;
    else if (own)
        jgraphics_surface_destroy(found), found = nullptr;
    // Likewise, the surface is not returned once the object it was read from has been freed.
    if (temporary)
        *temporary = temp;
    else if (temp)
        object_free(temp), found = nullptr;
    return found;
}

} // extern "C"
