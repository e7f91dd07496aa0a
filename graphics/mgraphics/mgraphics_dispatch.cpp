/*
** graphics/mgraphics/mgraphics_dispatch.cpp
** The "mgraphics" dispatcher: one table of selectors that forward to the
** drawing call of the same name, with their argument counts, relative-
** coordinate converters, autofill and the handlers of the selectors whose
** arguments are not plain numbers.
*/
#include "graphics/mgraphics/mgraphics_record.h"

#include "core/classes/class_record.h"
#include "graphics/paint/paint.h"
#include "qor/symbol.h"
#include "qor/class.h"
#include "qor/post.h"

#include <cstring>

namespace qor {
namespace {

// One selector of the dispatcher. Either special handles the whole message, or fn is called with
// count doubles that converter may first change in place; special wins when both are set.
struct Record {
    symbol *selector;
    t_mgraphics_jgraphics_fn fn;
    t_mgraphics_converter converter;
    t_mgraphics_special special;
    // For fn this must equal the number of doubles it takes, since call picks the signature by it;
    // for special it is just the least number of arguments.
    qlong count;
    qlong autofill;
    Record *next;
};

// Filled at class set-up on the main thread, read by every message after.
constexpr size_t kSlots = 29;
// Buckets of chained records, picked by slot_of. Nothing here removes or frees a record, so a
// pointer from find stays valid.
Record *s_slots[kSlots] = {};
qorclass *s_class = nullptr;

// Hashes the address, which works because gensym gives one symbol per name. The shift drops low
// bits that alignment leaves alike: address 0x1000 becomes 256, and 256 % 29 is slot 24.
size_t slot_of(symbol *s) { return (reinterpret_cast<uintptr_t>(s) >> 4) % kSlots; }

Record *find(symbol *s) {
    for (Record *r = s_slots[slot_of(s)]; r; r = r->next)
        if (r->selector == s)
            return r;
    return nullptr;
}

using F0 = void (*)(t_jgraphics *);
using F1 = void (*)(t_jgraphics *, double);
using F2 = void (*)(t_jgraphics *, double, double);
using F3 = void (*)(t_jgraphics *, double, double, double);
using F4 = void (*)(t_jgraphics *, double, double, double, double);
using F5 = void (*)(t_jgraphics *, double, double, double, double, double);
using F6 = void (*)(t_jgraphics *, double, double, double, double, double, double);

// The stored pointer has lost its type and must be cast back to its real signature. A record with
// a wrong count would be called through the wrong type, which is undefined behaviour.
void call(const Record &r, t_jgraphics *g, const double *a) {
    switch (r.count) {
    case 0: reinterpret_cast<F0>(r.fn)(g); break;
    case 1: reinterpret_cast<F1>(r.fn)(g, a[0]); break;
    case 2: reinterpret_cast<F2>(r.fn)(g, a[0], a[1]); break;
    case 3: reinterpret_cast<F3>(r.fn)(g, a[0], a[1], a[2]); break;
    case 4: reinterpret_cast<F4>(r.fn)(g, a[0], a[1], a[2], a[3]); break;
    case 5: reinterpret_cast<F5>(r.fn)(g, a[0], a[1], a[2], a[3], a[4]); break;
    case 6: reinterpret_cast<F6>(r.fn)(g, a[0], a[1], a[2], a[3], a[4], a[5]); break;
    default: break;
    }
}

// ---- converters ----

double half(const t_mgraphics *x) { return double(x->size[1]) / 2; }

void conv_length(t_mgraphics *x, double *a) { a[0] = mgraphics_length_from_relative(x, a[0]); }
void conv_point(t_mgraphics *x, double *a) { mgraphics_point_from_relative(x, a, a + 1); }
// A displacement has no origin to shift, so it is scaled by half the height; y also changes sign
// because relative y grows upwards. At height 100, (0.5, 0.5) becomes (25, -25).
void conv_offset(t_mgraphics *x, double *a) {
    a[0] *= half(x);
    a[1] *= -half(x);
}
// Unlike in conv_offset, y keeps its sign, as in matrix_of and get_matrix: at height 100, (0.5,
// 0.5) becomes (25, 25).
void conv_translate(t_mgraphics *x, double *a) {
    a[0] *= half(x);
    a[1] *= half(x);
}
// A point and the lengths after it (rectangles, arcs' radius).
template <int Lengths> void conv_point_lengths(t_mgraphics *x, double *a) {
    // The point fills a[0] and a[1]; the next Lengths values are scaled and the rest stay as
    // given. For arc, Lengths is 1, so the radius a[2] is scaled and the angles a[3] and a[4] are
    // not.
    conv_point(x, a);
    for (int i = 0; i < Lengths; ++i)
        a[2 + i] = mgraphics_length_from_relative(x, a[2 + i]);
}
void conv_curve(t_mgraphics *x, double *a) {
    for (int i = 0; i < 3; ++i)
        conv_point(x, a + 2 * i);
}
void conv_rel_curve(t_mgraphics *x, double *a) {
    for (int i = 0; i < 3; ++i)
        conv_offset(x, a + 2 * i);
}

// ---- special handlers ----

const char *text_of(const atom *a) {
    symbol *s = atom_getsym(a);
    return s && s->name ? s->name : "";
}

// The special handlers read their first arguments without a test of their own:
// mgraphics_call_jgraphics_method has already checked that count of them are there.
void sp_show_text(t_mgraphics *x, symbol *, qlong, atom *argv) {
    jgraphics_show_text(x->jgraphics, text_of(argv));
}
void sp_text_path(t_mgraphics *x, symbol *, qlong, atom *argv) {
    jgraphics_text_path(x->jgraphics, text_of(argv));
}

t_jmatrix matrix_of(t_mgraphics *x, atom *argv) {
    t_jmatrix m;
    jgraphics_matrix_init(&m, mgraphics_number(argv), mgraphics_number(argv + 1),
                          mgraphics_number(argv + 2), mgraphics_number(argv + 3),
                          mgraphics_number(argv + 4), mgraphics_number(argv + 5));
    // Only the translation is a length; the other four entries are plain factors. At height 100 an
    // x0 of 0.5 becomes 25, which get_matrix turns back into 0.5.
    if (x->relative_coords) {
        m.x0 *= half(x);
        m.y0 *= half(x);
    }
    return m;
}
void sp_transform(t_mgraphics *x, symbol *, qlong, atom *argv) {
    const t_jmatrix m = matrix_of(x, argv);
    jgraphics_transform(x->jgraphics, &m);
}
void sp_set_matrix(t_mgraphics *x, symbol *, qlong, atom *argv) {
    const t_jmatrix m = matrix_of(x, argv);
    jgraphics_set_matrix(x->jgraphics, &m);
}

void sp_set_source(t_mgraphics *x, symbol *, qlong, atom *argv) {
    if (atom_gettype(argv) != ATOM_OBJ)
        return;
    if (t_jpattern *p = mgraphics_pattern_of(static_cast<object *>(atom_getobj(argv))))
        jgraphics_set_source(x->jgraphics, p);
}

void sp_set_source_surface(t_mgraphics *x, symbol *, qlong argc, atom *argv) {
    // A leading wug_matrix keyword moves the name and both offsets one place along: the offsets
    // sit at 1 and 2 without it, at 2 and 3 with it, and default to 0.
    const qlong skip = atom_getsym(argv) == gensym("wug_matrix") ? 1 : 0;
    long owned = 0;
    object *temporary = nullptr;
    t_jsurface *s = mgraphics_image_surface_from_args(argc, argv, &owned, &temporary);
    if (s)
        jgraphics_set_source_surface(x->jgraphics, s, mgraphics_arg(argc, argv, skip + 1, 0),
                                     mgraphics_arg(argc, argv, skip + 2, 0));
    // Both are let go after the surface has been used: owned marks a surface this call must
    // destroy, temporary an object the surface came from.
    if (owned)
        jgraphics_surface_destroy(s);
    if (temporary)
        object_free(temporary);
}

// The position in names is the result; a null or unknown word gives 0, the first name.
qlong index_of(symbol *s, const char *const *names, int count) {
    for (int i = 0; i < count; ++i)
        if (s && std::strcmp(s->name, names[i]) == 0)
            return i;
    return 0;
}

void sp_set_line_cap(t_mgraphics *x, symbol *, qlong, atom *argv) {
    // The order must follow the values of t_jgraphics_line_cap, since the index is cast straight
    // to it; an unknown word therefore means butt. m_get_line_cap keeps the same order.
    static const char *const caps[] = {"butt", "round", "square"};
    jgraphics_set_line_cap(x->jgraphics,
                           t_jgraphics_line_cap(index_of(atom_getsym(argv), caps, 3)));
}
void sp_set_line_join(t_mgraphics *x, symbol *, qlong, atom *argv) {
    static const char *const joins[] = {"miter", "round", "bevel"};
    jgraphics_set_line_join(x->jgraphics,
                            t_jgraphics_line_join(index_of(atom_getsym(argv), joins, 3)));
}
void sp_set_dash(t_mgraphics *x, symbol *, qlong, atom *argv) {
    const double dashes[2] = {mgraphics_number(argv), mgraphics_number(argv + 1)};
    // The pair 0 0 is passed on as an empty pattern. Unusable numbers have become 0 by now and
    // count as zeros.
    if (dashes[0] == 0 && dashes[1] == 0)
        jgraphics_set_dash(x->jgraphics, nullptr, 0, 0);
    else
        jgraphics_set_dash(x->jgraphics, dashes, 2, 0);
}

// Wipes out the signature so that functions with different numbers of doubles fit one table; call
// restores it from count.
template <class F> t_mgraphics_jgraphics_fn fn(F *f) {
    return reinterpret_cast<t_mgraphics_jgraphics_fn>(f);
}

void add_table() {
    struct Row {
        const char *selector;
        t_mgraphics_jgraphics_fn fn;
        t_mgraphics_converter converter;
        qlong count;
        qlong autofill;
    };
    // The count must match the parameters of the function beside it. The converter is null for
    // values used as given, such as colours, alphas and angles. Autofill is 1 for the closed
    // shapes rectangle, ellipse and rectangle_rounded.
    const Row rows[] = {
        {"new_path", fn(jgraphics_new_path), nullptr, 0, 0},
        {"close_path", fn(jgraphics_close_path), nullptr, 0, 0},
        {"identity_matrix", fn(jgraphics_identity_matrix), nullptr, 0, 0},
        {"save", fn(jgraphics_save), nullptr, 0, 0},
        {"restore", fn(jgraphics_restore), nullptr, 0, 0},
        {"push_group", fn(jgraphics_push_group), nullptr, 0, 0},
        {"pop_group_to_source", fn(jgraphics_pop_group_to_source), nullptr, 0, 0},
        {"fill", fn(jgraphics_fill), nullptr, 0, 0},
        {"fill_preserve", fn(jgraphics_fill_preserve), nullptr, 0, 0},
        {"paint", fn(jgraphics_paint), nullptr, 0, 0},
        {"stroke", fn(jgraphics_stroke), nullptr, 0, 0},
        {"stroke_preserve", fn(jgraphics_stroke_preserve), nullptr, 0, 0},
        {"path_roundcorners", fn(jgraphics_path_roundcorners), conv_length, 1, 0},
        {"set_font_size", fn(jgraphics_set_font_size), nullptr, 1, 0},
        {"rotate", fn(jgraphics_rotate), nullptr, 1, 0},
        {"set_line_width", fn(jgraphics_set_line_width), conv_length, 1, 0},
        {"fill_with_alpha", fn(jgraphics_fill_with_alpha), nullptr, 1, 0},
        {"fill_preserve_with_alpha", fn(jgraphics_fill_preserve_with_alpha), nullptr, 1, 0},
        {"paint_with_alpha", fn(jgraphics_paint_with_alpha), nullptr, 1, 0},
        {"stroke_with_alpha", fn(jgraphics_stroke_with_alpha), nullptr, 1, 0},
        {"stroke_preserve_with_alpha", fn(jgraphics_stroke_preserve_with_alpha), nullptr, 1, 0},
        {"line_to", fn(jgraphics_line_to), conv_point, 2, 0},
        {"rel_line_to", fn(jgraphics_rel_line_to), conv_offset, 2, 0},
        {"move_to", fn(jgraphics_move_to), conv_point, 2, 0},
        {"rel_move_to", fn(jgraphics_rel_move_to), conv_offset, 2, 0},
        {"translate", fn(jgraphics_translate), conv_translate, 2, 0},
        {"scale", fn(jgraphics_scale), nullptr, 2, 0},
        {"set_source_rgb", fn(jgraphics_set_source_rgb), nullptr, 3, 0},
        {"rectangle", fn(jgraphics_rectangle), conv_point_lengths<2>, 4, 1},
        {"ellipse", fn(jgraphics_ellipse), conv_point_lengths<2>, 4, 1},
        {"set_source_rgba", fn(jgraphics_set_source_rgba), nullptr, 4, 0},
        {"scale_source_rgba", fn(jgraphics_scale_source_rgba), nullptr, 4, 0},
        {"translate_source_rgba", fn(jgraphics_translate_source_rgba), nullptr, 4, 0},
        {"arc", fn(jgraphics_arc), conv_point_lengths<1>, 5, 0},
        {"arc_negative", fn(jgraphics_arc_negative), conv_point_lengths<1>, 5, 0},
        {"ovalarc", fn(jgraphics_ovalarc), conv_point_lengths<2>, 6, 0},
        {"curve_to", fn(jgraphics_curve_to), conv_curve, 6, 0},
        {"rel_curve_to", fn(jgraphics_rel_curve_to), conv_rel_curve, 6, 0},
        {"rectangle_rounded", fn(jgraphics_rectangle_rounded), conv_point_lengths<4>, 6, 1},
    };
    for (const Row &r : rows)
        mgraphics_add_jgraphics_method(r.selector, r.fn, r.converter, nullptr, r.count,
                                       r.autofill);
    struct Special {
        const char *selector;
        t_mgraphics_special handler;
        qlong count;
    };
    // The count is a minimum here, so set_source_surface needs just the image and treats its
    // offsets as optional.
    const Special specials[] = {
        {"show_text", sp_show_text, 1},
        {"text_path", sp_text_path, 1},
        {"transform", sp_transform, 6},
        {"set_matrix", sp_set_matrix, 6},
        {"set_source", sp_set_source, 1},
        {"set_source_surface", sp_set_source_surface, 1},
        {"set_line_cap", sp_set_line_cap, 1},
        {"set_line_join", sp_set_line_join, 1},
        {"set_dash", sp_set_dash, 2},
    };
    for (const Special &s : specials)
        mgraphics_add_jgraphics_method(s.selector, nullptr, nullptr, s.handler, s.count, 0);
}

} // namespace

void mgraphics_add_dispatch(qorclass *c) {
    // Set before add_table, because mgraphics_add_jgraphics_method adds a class method only when
    // the class is known.
    s_class = c;
    add_table();
}

} // namespace qor

using namespace qor;

extern "C" {

void mgraphics_add_jgraphics_method(const char *selector, t_mgraphics_jgraphics_fn fn,
                                    t_mgraphics_converter converter, t_mgraphics_special special,
                                    qlong count, qlong autofill) {
    // Silently refuses a record the dispatcher could not run: six is the size of its argument
    // array and the largest case in call.
    if (!selector || !selector[0] || (!fn && !special) || count < 0 || count > 6)
        return;
    symbol *s = gensym(selector);
    // A selector registered twice keeps its one record and gets the new contents, so a later
    // registration can replace a built-in entry.
    Record *r = find(s);
    if (!r) {
        r = new Record{s, nullptr, nullptr, nullptr, 0, 0, s_slots[slot_of(s)]};
        s_slots[slot_of(s)] = r;
    }
    r->fn = fn;
    r->converter = converter;
    r->special = special;
    r->count = count;
    r->autofill = autofill;
    // The selectors share this entry point; the symbol that comes with the message picks the
    // record.
    if (s_class)
        class_addmethod(s_class, as_method(mgraphics_call_jgraphics_method), selector, ATOM_GIMME,
                        0);
}

void mgraphics_call_jgraphics_method(t_mgraphics *x, symbol *s, qlong argc, atom *argv) {
    if (!x || !s)
        return;
    const Record *r = find(s);
    if (!r) {
        object_error(x, "mgraphics: %s is an unrecognized method", s->name);
        return;
    }
    // Extra arguments pass: plain calls ignore them and special handlers may read them.
    if (argc < r->count || (r->count > 0 && !argv)) {
        object_error(x, "mgraphics: not enough arguments for %s", s->name);
        return;
    }
    if (!x->jgraphics) {
        object_error(x, "mgraphics: no jgraphics context");
        return;
    }
    // Special handlers get the raw atoms, so converters do not apply and relative coordinates are
    // left to them.
    if (r->special) {
        r->special(x, s, argc, argv);
    } else {
        // On the stack: a message allocates nothing.
        double a[6];
        for (qlong i = 0; i < r->count; ++i)
            a[i] = mgraphics_number(argv + i);
        if (x->relative_coords && r->converter)
            r->converter(x, a);
        call(*r, x->jgraphics, a);
    }
    // Both switches must be on, the record's and the object's. This comes after the shape has been
    // added to the path, which the fill then uses.
    if (r->autofill && x->autofill)
        jgraphics_fill(x->jgraphics);
}

} // extern "C"
