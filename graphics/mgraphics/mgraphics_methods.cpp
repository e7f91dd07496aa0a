/*
** graphics/mgraphics/mgraphics_methods.cpp
** The methods of "mgraphics" that answer or that take other objects:
** paths, points, fonts, patterns, matrices, line settings, hit tests and
** the owner's redraw and fill.
*/
#include "graphics/mgraphics/mgraphics_record.h"

#include "core/classes/class_record.h"
#include "qor/symbol.h"
#include "qor/class.h"
#include "qor/fills.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/atomarray.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>

namespace qor {
namespace {

using Answer = void *;

// For methods that need both a context and a place for their answer; those that need just one of
// them test it themselves.
bool ready(t_mgraphics *x, atom *rv) { return x->jgraphics && rv; }

// Reverses two defaults of mgraphics_new: autosketch goes from 1 to 0 and autopaint from 0 to 1.
Answer m_init(t_mgraphics *x) {
    x->autosketch = 0;
    x->autopaint = 1;
    return nullptr;
}

Answer m_copy_path(t_mgraphics *x, symbol *, qlong, atom *, atom *rv) {
    if (!ready(x, rv))
        return mgraphics_fail();
    // The copied path goes into a wrapper that mgraphics_answer_object stores in rv or frees.
    return mgraphics_answer_object(rv, mgraphics_path_wrap(jgraphics_copy_path(x->jgraphics)));
}

Answer m_append_path(t_mgraphics *x, symbol *, qlong argc, atom *argv) {
    if (!x->jgraphics || argc < 1 || atom_gettype(argv) != ATOM_OBJ)
        return mgraphics_fail();
    auto *o = static_cast<object *>(atom_getobj(argv));
    // The class test has to come before the cast, because path is read straight from the object's
    // memory. Objects of another class are passed over without a failure.
    if (object_classname_compare(o, gensym("mgraphics_path")))
        jgraphics_append_path(x->jgraphics, reinterpret_cast<t_mgraphics_path *>(o)->path);
    return nullptr;
}

Answer m_get_current_point(t_mgraphics *x, symbol *, qlong, atom *, atom *rv) {
    if (!ready(x, rv))
        return mgraphics_fail();
    double p[2] = {0, 0};
    jgraphics_get_current_point(x->jgraphics, p, p + 1);
    // The context knows nothing of relative coordinates, so the point is turned back into those
    // the script uses.
    if (x->relative_coords)
        mgraphics_point_to_relative(x, p, p + 1);
    return mgraphics_answer_floats(rv, p, 2);
}

Answer m_select_font_face(t_mgraphics *x, symbol *, qlong argc, atom *argv) {
    if (!x->jgraphics || argc < 1)
        return mgraphics_fail();
    symbol *family = atom_getsym(argv);
    t_jgraphics_font_slant slant = JGRAPHICS_FONT_SLANT_NORMAL;
    t_jgraphics_font_weight weight = JGRAPHICS_FONT_WEIGHT_NORMAL;
    // Looks at the second and third arguments at most, in either order: bold italic and italic
    // bold both set slant and weight. Other words are ignored.
    for (qlong i = 1; i < std::min<qlong>(argc, 3); ++i) {
        symbol *style = atom_getsym(argv + i);
        if (style == gensym("italic"))
            slant = JGRAPHICS_FONT_SLANT_ITALIC;
        else if (style == gensym("bold"))
            weight = JGRAPHICS_FONT_WEIGHT_BOLD;
    }
    jgraphics_select_font_face(x->jgraphics, family->name, slant, weight);
    return nullptr;
}

Answer m_font_extents(t_mgraphics *x, symbol *, qlong, atom *, atom *rv) {
    if (!ready(x, rv))
        return mgraphics_fail();
    t_jgraphics_font_extents e{};
    jgraphics_font_extents(x->jgraphics, &e);
    const double v[3] = {e.ascent, e.descent, e.height};
    return mgraphics_answer_floats(rv, v, 3);
}

Answer m_text_measure(t_mgraphics *x, symbol *, qlong argc, atom *argv, atom *rv) {
    if (!ready(x, rv) || argc < 1)
        return mgraphics_fail();
    double v[2] = {0, 0};
    jgraphics_text_measure(x->jgraphics, atom_getsym(argv)->name, v, v + 1);
    return mgraphics_answer_floats(rv, v, 2);
}

Answer m_getfontlist(t_mgraphics *x, symbol *, qlong, atom *, atom *rv) {
    if (!rv)
        return mgraphics_fail();
    qlong count = 0;
    symbol **names = nullptr;
    if (jfont_getfontlist(&count, &names) != QERR_NONE || count <= 0 || !names) {
        sysmem_freeptr(names);
        object_error(x, "no fonts available");
        return mgraphics_fail();
    }
    // Bounded by the array on the stack; with 600 fonts the last 88 are left out.
    count = std::min<qlong>(count, 512);
    atom list[512];
    for (qlong i = 0; i < count; ++i)
        atom_setsym(list + i, names[i]);
    // The list now holds the symbols themselves, so the array of pointers can go before the answer
    // is made.
    sysmem_freeptr(names);
    atom_setobj(rv, atomarray_new(count, list));
    return nullptr;
}

Answer m_pattern_create_rgba(t_mgraphics *, symbol *, qlong argc, atom *argv, atom *rv) {
    // Missing channels fall back to opaque black: 1 0 0 makes an opaque red, no arguments black.
    const double defaults[4] = {0, 0, 0, 1};
    double c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = mgraphics_arg(argc, argv, i, defaults[i]);
    return mgraphics_answer_object(
        rv, mgraphics_pattern_wrap(jgraphics_pattern_create_rgba(c[0], c[1], c[2], c[3])));
}

Answer m_pattern_create_linear(t_mgraphics *, symbol *, qlong argc, atom *argv, atom *rv) {
    // Missing numbers are 0, and relative_coords is not consulted for these coordinates.
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = mgraphics_arg(argc, argv, i, 0);
    return mgraphics_answer_object(
        rv, mgraphics_pattern_wrap(jgraphics_pattern_create_linear(v[0], v[1], v[2], v[3])));
}

Answer m_pattern_create_radial(t_mgraphics *, symbol *, qlong argc, atom *argv, atom *rv) {
    double v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = mgraphics_arg(argc, argv, i, 0);
    return mgraphics_answer_object(rv, mgraphics_pattern_wrap(jgraphics_pattern_create_radial(
                                           v[0], v[1], v[2], v[3], v[4], v[5])));
}

Answer m_get_matrix(t_mgraphics *x, symbol *, qlong, atom *, atom *rv) {
    if (!ready(x, rv))
        return mgraphics_fail();
    t_jmatrix m;
    jgraphics_get_matrix(x->jgraphics, &m);
    double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    // Undoes the scaling of matrix_of for the translation: at height 100, 25 becomes 0.5. The
    // height test prevents a division by zero and leaves the values unscaled.
    if (x->relative_coords && x->size[1] > 0) {
        v[4] *= 2.0 / double(x->size[1]);
        v[5] *= 2.0 / double(x->size[1]);
    }
    return mgraphics_answer_floats(rv, v, 6);
}

// Works in three steps: relative to pixels, through the context's conversion, and back to
// relative. At 200 x 100 with an identity matrix, (0, 0) becomes (100, 50) and returns as (0, 0).
Answer convert_point(t_mgraphics *x, qlong argc, atom *argv, atom *rv, bool to_device) {
    if (!ready(x, rv))
        return mgraphics_fail();
    double p[2] = {mgraphics_arg(argc, argv, 0, 0), mgraphics_arg(argc, argv, 1, 0)};
    if (x->relative_coords)
        mgraphics_point_from_relative(x, p, p + 1);
    if (to_device)
        jgraphics_user_to_device(x->jgraphics, p, p + 1);
    else
        jgraphics_device_to_user(x->jgraphics, p, p + 1);
    if (x->relative_coords)
        mgraphics_point_to_relative(x, p, p + 1);
    return mgraphics_answer_floats(rv, p, 2);
}

Answer m_user_to_device(t_mgraphics *x, symbol *, qlong argc, atom *argv, atom *rv) {
    return convert_point(x, argc, argv, rv, true);
}
Answer m_device_to_user(t_mgraphics *x, symbol *, qlong argc, atom *argv, atom *rv) {
    return convert_point(x, argc, argv, rv, false);
}

// Returns the bare surface pointer rather than filling rv, and null, not the failure value,
// without a context.
Answer m_get_surface_private(t_mgraphics *x) {
    return x->jgraphics ? jgraphics_get_target(x->jgraphics) : nullptr;
}

Answer m_pop_group(t_mgraphics *x, symbol *, qlong, atom *, atom *rv) {
    // Tested before the pop, so a call without rv leaves the group on the context's stack.
    if (!ready(x, rv))
        return mgraphics_fail();
    return mgraphics_answer_object(rv, mgraphics_pattern_wrap(jgraphics_pop_group(x->jgraphics)));
}

Answer m_get_line_cap(t_mgraphics *x, symbol *, qlong, atom *, atom *rv) {
    static const char *const caps[] = {"butt", "round", "square"};
    if (!rv)
        return mgraphics_fail();
    const int cap = x->jgraphics ? int(jgraphics_get_line_cap(x->jgraphics)) : 0;
    // The range test keeps an unexpected value from reading past the array; with no context the
    // answer is butt. The names follow the order in sp_set_line_cap, so a cap that was set reads
    // back under the same name.
    atom_setsym(rv, gensym(caps[cap >= 0 && cap < 3 ? cap : 0]));
    return nullptr;
}

Answer m_get_line_join(t_mgraphics *x, symbol *, qlong, atom *, atom *rv) {
    static const char *const joins[] = {"miter", "round", "bevel"};
    if (!rv)
        return mgraphics_fail();
    const int join = x->jgraphics ? int(jgraphics_get_line_join(x->jgraphics)) : 0;
    // As for caps, with miter as the answer for no context or a value out of range.
    atom_setsym(rv, gensym(joins[join >= 0 && join < 3 ? join : 0]));
    return nullptr;
}

Answer m_get_line_width(t_mgraphics *x, symbol *, qlong, atom *, atom *rv) {
    if (!ready(x, rv))
        return mgraphics_fail();
    atom_setfloat(rv, jgraphics_get_line_width(x->jgraphics));
    return nullptr;
}

Answer m_in_fill(t_mgraphics *x, symbol *, qlong argc, atom *argv, atom *rv) {
    // Tested first, so that missing arguments are reported even when there is no context.
    if (argc < 2) {
        object_error(x, "mgraphics: in_fill needs x and y args");
        return mgraphics_fail();
    }
    if (!ready(x, rv))
        return mgraphics_fail();
    double p[2] = {mgraphics_number(argv), mgraphics_number(argv + 1)};
    // At 200 x 100 the relative point (0, 0) tests pixel (100, 50).
    if (x->relative_coords)
        mgraphics_point_from_relative(x, p, p + 1);
    return mgraphics_answer_long(rv, jgraphics_in_fill(x->jgraphics, p[0], p[1]) ? 1 : 0);
}

Answer m_fill_extents(t_mgraphics *x, symbol *, qlong, atom *, atom *rv) {
    if (!ready(x, rv))
        return mgraphics_fail();
    double v[4] = {0, 0, 0, 0};
    jgraphics_fill_extents(x->jgraphics, v, v + 1, v + 2, v + 3);
    // The two corners are converted as points, so y turns over: at 200 x 100, corners (50, 25) and
    // (150, 75) become (-1, 0.5) and (1, -0.5).
    if (x->relative_coords) {
        mgraphics_point_to_relative(x, v, v + 1);
        mgraphics_point_to_relative(x, v + 2, v + 3);
    }
    return mgraphics_answer_floats(rv, v, 4);
}

Answer m_redraw(t_mgraphics *x) {
    // The owner must be a jbox, as the cast assumes. An object without an owner has no box to
    // redraw, and the message does nothing.
    if (x->owner)
        jbox_redraw(reinterpret_cast<jbox *>(x->owner));
    return nullptr;
}

Answer m_parentpaint(t_mgraphics *x) {
    if (!x->owner || !x->jgraphics || !x->view)
        return mgraphics_fail();
    // An owner with a newpatcherview method is left unpainted, and that counts as success.
    if (zgetfn(x->owner, gensym("newpatcherview")))
        return nullptr;
    // Whatever the paint method changes in this context's state is undone by the restore, so the
    // script's own drawing goes on as before.
    jgraphics_save(x->jgraphics);
    // zgetfn gives a generic method pointer, so it is cast to the two-argument form of a paint
    // method before the call; an owner without one is skipped.
    if (method paint = zgetfn(x->owner, gensym("paint")))
        reinterpret_cast<void (*)(object *, object *)>(reinterpret_cast<void (*)()>(paint))(
            x->owner, x->view);
    jgraphics_restore(x->jgraphics);
    return nullptr;
}

Answer m_attr_setfill(t_mgraphics *x, symbol *, qlong argc, atom *argv) {
    if (!x->owner || !x->jgraphics || argc < 1)
        return mgraphics_fail();
    symbol *name = atom_getsym(argv);
    // An empty name is no failure: nothing is filled.
    if (!name || !name->name[0])
        return nullptr;
    // Covers the whole reference size unless four numbers follow the name; one to three numbers
    // are ignored.
    qrect r = {0, 0, double(x->size[0]), double(x->size[1])};
    if (argc >= 5)
        r = {mgraphics_number(argv + 1), mgraphics_number(argv + 2), mgraphics_number(argv + 3),
             mgraphics_number(argv + 4)};
    jgraphics_attr_setfill(x->owner, x->jgraphics, name, &r);
    return nullptr;
}

Answer m_clear_surface(t_mgraphics *x) {
    // mgraphics_new makes no surface for an object with an owner, so there is nothing to clear
    // there.
    if (x->surface)
        jgraphics_image_surface_clear(x->surface, 0, 0, int(x->size[0]), int(x->size[1]));
    return nullptr;
}

} // namespace

void mgraphics_add_own_methods(qorclass *c) {
    struct Row {
        const char *name;
        method m;
        qlong type;
    };
    // The type must agree with the handler's parameters: ATOM_GIMMEBACK handlers take rv,
    // ATOM_GIMME ones do not, and ATOM_NONE ones take just the object. A wrong type would call a
    // handler with the wrong arguments.
    const Row rows[] = {
        {"init", as_method(m_init), ATOM_NONE},
        {"copy_path", as_method(m_copy_path), ATOM_GIMMEBACK},
        {"append_path", as_method(m_append_path), ATOM_GIMME},
        {"get_current_point", as_method(m_get_current_point), ATOM_GIMMEBACK},
        {"select_font_face", as_method(m_select_font_face), ATOM_GIMME},
        {"font_extents", as_method(m_font_extents), ATOM_GIMMEBACK},
        {"text_measure", as_method(m_text_measure), ATOM_GIMMEBACK},
        {"getfontlist", as_method(m_getfontlist), ATOM_GIMMEBACK},
        {"pattern_create_rgba", as_method(m_pattern_create_rgba), ATOM_GIMMEBACK},
        {"pattern_create_linear", as_method(m_pattern_create_linear), ATOM_GIMMEBACK},
        {"pattern_create_radial", as_method(m_pattern_create_radial), ATOM_GIMMEBACK},
        {"get_matrix", as_method(m_get_matrix), ATOM_GIMMEBACK},
        {"user_to_device", as_method(m_user_to_device), ATOM_GIMMEBACK},
        {"device_to_user", as_method(m_device_to_user), ATOM_GIMMEBACK},
        {"get_surface_private", as_method(m_get_surface_private), ATOM_CANT},
        {"pop_group", as_method(m_pop_group), ATOM_GIMMEBACK},
        {"get_line_cap", as_method(m_get_line_cap), ATOM_GIMMEBACK},
        {"get_line_join", as_method(m_get_line_join), ATOM_GIMMEBACK},
        {"get_line_width", as_method(m_get_line_width), ATOM_GIMMEBACK},
        {"in_fill", as_method(m_in_fill), ATOM_GIMMEBACK},
        {"fill_extents", as_method(m_fill_extents), ATOM_GIMMEBACK},
        {"redraw", as_method(m_redraw), ATOM_NONE},
        {"parentpaint", as_method(m_parentpaint), ATOM_NONE},
        {"attr_setfill", as_method(m_attr_setfill), ATOM_GIMME},
        {"clear_surface", as_method(m_clear_surface), ATOM_NONE},
    };
    for (const Row &r : rows) {
        // The type list ends with 0, so a method without arguments gives the 0 alone.
        if (r.type == ATOM_NONE)
            class_addmethod(c, r.m, r.name, 0);
        else
            class_addmethod(c, r.m, r.name, r.type, 0);
    }
}

} // namespace qor
