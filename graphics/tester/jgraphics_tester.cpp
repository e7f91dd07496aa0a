/*
** graphics/tester/jgraphics_tester.cpp
** "jgraphics_tester": a box that paints one drawing sample, or a loaded
** image or SVG, under a user transform, over an optional solid or
** gradient pattern; its messages change the transform, the pattern, the
** colour stops, the sample and the samples' parameters.
*/
#include "graphics/tester/tester_samples.h"

#include "core/classes/class_record.h"
#include "qor/symbol.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/defer.h"
#include "qor/filedialog.h"
#include "qor/jbox.h"
#include "qor/locatefile.h"
#include "qor/mgraphics.h"
#include "qor/patcherview.h"
#include "qor/post.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <vector>

namespace qor {
namespace {

// Implements a box whose messages store settings in its fields, which tester_paint reads at the
// next paint. Painting sets the user matrix, lays down the pattern if there is one, then runs the
// current sample function. A file is read in a deferred call, and the loaded picture is drawn by
// paint_own, chosen through the placeholder image_sample. Gradients are rebuilt from stored
// coordinates and stops, since both can be sent separately. s_boxes counts the live boxes, so that
// the last one freed releases what the samples keep.
constexpr double kPi = 3.14159265358979323846;
// The class flags and the box flags its boxes are made with.
constexpr qlong kClassFlags = 0x100000;
constexpr qlong kBoxFlags = 329;

// The field order matters: m_addcolorstop fills this by position from its arguments.
struct ColorStop {
    double offset, red, green, blue, alpha;
};

// Only selects what paint_own draws. An image and an SVG can both be loaded at once; the one not
// selected is kept until it is replaced or the box is freed.
enum class Own { none, image, svg };

// The memory comes from object_alloc and not from new, so no constructor runs: tester_new sets the
// fields by hand, and the vector is held by pointer. The jbox stays first because x itself is
// passed on as the object, for example to object_free.
struct t_jgraphics_tester {
    jbox b;
    // 0 or more is a cursor type, -2 asks for the circle drawn in m_mouseenter, and other negative
    // values, such as the initial -1, leave the cursor alone.
    qlong cursor;
    // Null means that only the pattern is painted.
    TesterSample sample;
    Own own; // the loaded image or drawing is the sample
    double param[4];
    t_jmatrix matrix;
    t_jpattern *pattern;
    t_jmatrix patternmatrix;
    t_jsurface *image;
    t_jsvg *svg;
    // In the order the create calls take them: a linear gradient uses the first four, a radial one
    // all six.
    double gradient[6];
    qlong radial;
    // Kept apart from the pattern, so the stops survive a change to a solid colour and can be
    // added before a gradient exists.
    std::vector<ColorStop> *stops;
    qlong autoscale;
    symbol *text;
};

qorclass *s_class = nullptr;
std::once_flag s_once;
int s_boxes = 0; // the samples' kept pictures go with the last box

void redraw(t_jgraphics_tester *x) { jbox_redraw(&x->b); }

// A missing argument yields the fallback, so short messages are accepted: "setpattern 1 0 0" gets
// its alpha of 1 this way.
double arg(qlong argc, atom *argv, qlong i, double fallback) {
    return argv && i < argc ? atom_getfloat(argv + i) : fallback;
}

// The box owns its pattern. The old one is destroyed first, so p must be a new pattern or null,
// not the current one.
void set_pattern(t_jgraphics_tester *x, t_jpattern *p) {
    jgraphics_pattern_destroy(x->pattern);
    x->pattern = p;
}

// The gradient exists only with two stops or more, and holds them all.
void rebuild_gradient(t_jgraphics_tester *x) {
    if (x->stops->size() < 2) {
        set_pattern(x, nullptr);
        return;
    }
    const double *v = x->gradient;
    t_jpattern *p = x->radial ? jgraphics_pattern_create_radial(v[0], v[1], v[2], v[3], v[4], v[5])
                              : jgraphics_pattern_create_linear(v[0], v[1], v[2], v[3]);
    for (const ColorStop &s : *x->stops)
        jgraphics_pattern_add_color_stop_rgba(p, s.offset, s.red, s.green, s.blue, s.alpha);
    set_pattern(x, p);
}

// Lets the colour stop messages tell a gradient from a solid colour, which they must not replace.
bool gradient_pattern(const t_jgraphics_tester *x) {
    if (!x->pattern)
        return false;
    const t_jgraphics_pattern_type t = jgraphics_pattern_get_type(x->pattern);
    return t == JGRAPHICS_PATTERN_TYPE_LINEAR || t == JGRAPHICS_PATTERN_TYPE_RADIAL;
}

// Draws nothing. Its address marks a loaded file as the sample: tester_paint compares against it
// and calls paint_own instead.
void image_sample(t_jgraphics *, double, double) {}

void paint_own(t_jgraphics_tester *x, t_jgraphics *g, double w, double h) {
    if (x->own == Own::image && x->image) {
        const qrect src = {0, 0, double(jgraphics_image_surface_get_width(x->image)),
                           double(jgraphics_image_surface_get_height(x->image))};
        // The whole image is stretched to w by h, so its proportions follow the box.
        jgraphics_image_surface_draw(g, x->image, src, qrect{0, 0, w, h});
    } else if (x->own == Own::svg && x->svg) {
        double sw = 0, sh = 0;
        jsvg_get_size(x->svg, &sw, &sh);
        // Guards the divisions below. A handle that holds no drawing reports 0 by 0 and ends here
        // too.
        if (sw <= 0 || sh <= 0)
            return;
        // Unit cells across the box; a box in pixels gets cells of 32.
        const double cell = w <= 1 && h <= 1 ? 1 : 32;
        // A 100 by 40 box gets columns at 0, 32, 64 and 96 and rows at 0 and 32, so eight copies,
        // the last ones reaching past the edge. In autoscale mode w and h are 1 and there is one
        // copy.
        for (double y = 0; y < h; y += cell)
            for (double x0 = 0; x0 < w; x0 += cell) {
                // Saving for each cell makes every translation start from the same matrix;
                // otherwise the offsets and scales would pile up.
                jgraphics_save(g);
                jgraphics_translate(g, x0, y);
                jgraphics_scale(g, cell / sw, cell / sh);
                jsvg_render(x->svg, g);
                jgraphics_restore(g);
            }
    }
}

void tester_paint(t_jgraphics_tester *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r = {0, 0, 0, 0};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    // Worked out in a local copy, so the box's scale does not build up in the stored matrix from
    // paint to paint.
    t_jmatrix m = x->matrix;
    if (x->autoscale) {
        t_jmatrix scale;
        // Samples draw in a 1 by 1 space here. In a 128 by 128 box with an identity user matrix,
        // (0.5, 0.5) lands on (64, 64).
        jgraphics_matrix_init_scale(&scale, r.width, r.height);
        jgraphics_matrix_multiply(&m, &x->matrix, &scale);
    }
    jgraphics_set_matrix(g, &m);
    if (x->pattern) {
        // Set at each paint, so a new pattern picks up the stored matrix and a matrix message
        // needs no rebuild.
        jgraphics_pattern_set_matrix(x->pattern, &x->patternmatrix);
        jgraphics_set_source(g, x->pattern);
        jgraphics_paint(g);
    }
    if (!x->sample)
        return;
    // The pattern would otherwise still be the source when the sample draws.
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    const double w = x->autoscale ? 1 : r.width, h = x->autoscale ? 1 : r.height;
    if (x->sample == image_sample) {
        paint_own(x, g, w, h);
        return;
    }
    // The call takes no box, so each box passes its own text just before its sample runs.
    tester_samples_text(x->text ? x->text->name : nullptr);
    x->sample(g, w, h);
}

void m_int(t_jgraphics_tester *x, qlong index) {
    // An index without a sample keeps the current one, unlike m_paintmeth, where an unknown name
    // clears it.
    if (TesterSample s = tester_sample(long(index))) {
        x->sample = s;
        x->own = Own::none;
    }
    redraw(x);
}

void m_paintmeth(t_jgraphics_tester *x, symbol *s) {
    x->sample = s == gensym("rectangle") ? jgraphics_tester_rectangle : nullptr;
    x->own = Own::none;
    redraw(x);
}

bool is_svg_name(const char *name) {
    const size_t n = std::strlen(name);
    // Needs at least one character before the extension: "a.svg" passes, ".svg" alone does not.
    // Case is ignored.
    return n >= 5 && strcasecmp(name + n - 4, ".svg") == 0;
}

void do_read(t_jgraphics_tester *x, symbol *s, short, atom *) {
    char name[2048] = "";
    int16_t path = 0;
    uint32_t type = 0;
    if (s && s->name[0]) {
        // The array starts zero-filled, so copying at most 2047 characters leaves a terminator.
        std::strncpy(name, s->name, sizeof name - 1);
        if (locatefile_extended(name, &path, &type, nullptr, 0) != QERR_NONE) {
            object_error(x, "jgraphics_tester: can't find %s", s->name);
            return;
        }
    } else if (open_dialog(name, &path, &type, nullptr, 0) != 0) {
        // A nonzero result from the dialog ends the read quietly, with the box unchanged.
        return;
    }
    if (is_svg_name(name)) {
        // The new file is loaded before the old one is destroyed, so a failed read keeps the
        // previous picture.
        t_jsvg *svg = jsvg_create_from_file(name, path);
        if (!svg) {
            object_error(x, "jgraphics_tester: could not read %s", name);
            return;
        }
        jsvg_destroy(x->svg);
        x->svg = svg;
        x->own = Own::svg;
    } else {
        t_jsurface *image = jgraphics_image_surface_create_from_file(name, path);
        if (!image) {
            object_error(x, "jgraphics_tester: could not read %s", name);
            return;
        }
        jgraphics_surface_destroy(x->image);
        x->image = image;
        x->own = Own::image;
    }
    x->sample = image_sample;
    redraw(x);
}

void m_read(t_jgraphics_tester *x, symbol *s) {
    // The file work, and a dialog if no name was given, is put off instead of running inside the
    // message. do_read has unused parameters to fit the shape of a deferred call.
    defer_low(x, reinterpret_cast<deferfn>(do_read), s, 0, nullptr);
}

// The user matrix and the pattern matrix take the same messages; angles
// are degrees, a rotation turns about (x, y).
template <t_jmatrix t_jgraphics_tester::*M> void m_identity(t_jgraphics_tester *x) {
    jgraphics_matrix_init_identity(&(x->*M));
    redraw(x);
}
template <t_jmatrix t_jgraphics_tester::*M>
void m_translate(t_jgraphics_tester *x, symbol *, qlong argc, atom *argv) {
    jgraphics_matrix_translate(&(x->*M), arg(argc, argv, 0, 0), arg(argc, argv, 1, 0));
    redraw(x);
}
template <t_jmatrix t_jgraphics_tester::*M>
void m_scale(t_jgraphics_tester *x, symbol *, qlong argc, atom *argv) {
    jgraphics_matrix_scale(&(x->*M), arg(argc, argv, 0, 0), arg(argc, argv, 1, 0));
    redraw(x);
}
template <t_jmatrix t_jgraphics_tester::*M>
void m_rotate(t_jgraphics_tester *x, symbol *, qlong argc, atom *argv) {
    const double px = arg(argc, argv, 1, 0), py = arg(argc, argv, 2, 0);
    // The calls act on a point in reverse order: it is moved by (-px, -py), turned, then moved
    // back. With "rotate 90 64 64" the point (64, 64) stays where it is.
    jgraphics_matrix_translate(&(x->*M), px, py);
    jgraphics_matrix_rotate(&(x->*M), arg(argc, argv, 0, 0) * kPi / 180);
    jgraphics_matrix_translate(&(x->*M), -px, -py);
    redraw(x);
}

void m_setpattern(t_jgraphics_tester *x, symbol *, qlong argc, atom *argv) {
    // The type of the first argument picks the form: a number means a solid colour, a known word a
    // gradient, and anything else, or no argument, removes the pattern.
    const qlong kind = argc > 0 ? atom_gettype(argv) : qlong(ATOM_NONE);
    if (kind == ATOM_LONG || kind == ATOM_FLOAT) {
        set_pattern(x, jgraphics_pattern_create_rgba(arg(argc, argv, 0, 0), arg(argc, argv, 1, 0),
                                                     arg(argc, argv, 2, 0),
                                                     arg(argc, argv, 3, 1)));
    } else if (kind == ATOM_SYM && atom_getsym(argv) == gensym("linear")) {
        // Argument 0 is the word itself, so the coordinates start at 1: "linear 0 0 1 1" stores 0,
        // 0, 1, 1.
        for (int i = 0; i < 4; ++i)
            x->gradient[i] = arg(argc, argv, i + 1, 0);
        x->gradient[4] = x->gradient[5] = 0;
        x->radial = 0;
        rebuild_gradient(x);
    } else if (kind == ATOM_SYM && atom_getsym(argv) == gensym("radial")) {
        // Only the sixth value defaults to 1 when missing; the others default to 0.
        for (int i = 0; i < 6; ++i)
            x->gradient[i] = arg(argc, argv, i + 1, i == 5 ? 1 : 0);
        x->radial = 1;
        rebuild_gradient(x);
    } else {
        set_pattern(x, nullptr);
    }
    redraw(x);
}

void m_addcolorstop(t_jgraphics_tester *x, symbol *, qlong argc, atom *argv) {
    x->stops->push_back(ColorStop{arg(argc, argv, 0, 0), arg(argc, argv, 1, 0),
                                  arg(argc, argv, 2, 0), arg(argc, argv, 3, 0),
                                  arg(argc, argv, 4, 1)});
    // After "setpattern linear" without stops the pattern is null. The first stop leaves it so,
    // and the second makes the gradient from the stored coordinates. A solid colour stays, and the
    // stop is just kept.
    if (!x->pattern || gradient_pattern(x))
        rebuild_gradient(x);
    redraw(x);
}

void m_clearcolorstops(t_jgraphics_tester *x) {
    x->stops->clear();
    // With no stops left the rebuild removes the gradient; a solid colour is not touched.
    if (gradient_pattern(x))
        rebuild_gradient(x);
    redraw(x);
}

void m_autoscale(t_jgraphics_tester *x, qlong on) {
    x->autoscale = on;
    redraw(x);
}

void m_size(t_jgraphics_tester *x, symbol *, qlong argc, atom *argv) {
    if (argc < 2)
        return;
    const qsize size = {double(atom_getlong(argv)), double(atom_getlong(argv + 1))};
    jbox_set_size(&x->b.b_ob, &size);
    redraw(x);
}

// N counts from 0 while the messages count from 1, so "param1" sets param[0].
template <int N> void m_param(t_jgraphics_tester *x, double v) {
    x->param[N] = v;
    redraw(x);
}

void m_settext(t_jgraphics_tester *x, symbol *s) {
    x->text = s;
    redraw(x);
}

// Needs no redraw: the value is read when the mouse next enters the box.
void m_setmouse(t_jgraphics_tester *x, qlong type) { x->cursor = type; }

void m_mouseenter(t_jgraphics_tester *x, object *view, qpt, qlong) {
    if (x->cursor >= 0) {
        jmouse_setcursor(view, &x->b.b_ob, t_jmouse_cursortype(x->cursor));
        return;
    }
    if (x->cursor != -2)
        return;
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 32, 32);
    if (!s)
        return;
    t_jgraphics *g = jgraphics_create(s);
    // Radius 15 about (16, 16), plus half of the 1 wide outline, spans 0.5 to 31.5 and so fits the
    // 32 by 32 picture. The same centre is the hot spot below.
    jgraphics_arc(g, 16, 16, 15, 0, 2 * kPi);
    jgraphics_set_source_rgba(g, 0.8, 0.1, 0.1, 0.5);
    // Keeps the path, so the outline below follows the same circle.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    jgraphics_destroy(g);
    jmouse_setcursor_surface(view, &x->b.b_ob, s, 16, 16);
    jgraphics_surface_destroy(s);
}

void *tester_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<t_jgraphics_tester *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->cursor = -1;
    x->sample = nullptr;
    x->own = Own::none;
    for (double &p : x->param)
        p = 0;
    jgraphics_matrix_init_identity(&x->matrix);
    jgraphics_matrix_init_identity(&x->patternmatrix);
    x->pattern = nullptr;
    x->image = nullptr;
    x->svg = nullptr;
    for (double &v : x->gradient)
        v = 0;
    x->radial = 0;
    x->stops = new std::vector<ColorStop>;
    x->autoscale = 0;
    x->text = gensym("testing the textlayout stuff");
    // Counted, with the fields above already set, before jbox_new: if that fails, object_free
    // leads to tester_free, which counts down and releases these pointers.
    ++s_boxes;
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.b_object = &x->b.b_ob;
    // Saved attributes are applied before the box is declared ready.
    attr_dictionary_process(x, static_cast<dictionary *>(object_dictionaryarg(argc, argv)));
    jbox_ready(&x->b);
    return x;
}

// Also cleans up after a failed jbox_new, so a new owned field must be given a value in tester_new
// before that call.
void tester_free(t_jgraphics_tester *x) {
    jbox_free(&x->b);
    set_pattern(x, nullptr);
    jgraphics_surface_destroy(x->image);
    jsvg_destroy(x->svg);
    delete x->stops;
    x->image = nullptr;
    x->svg = nullptr;
    x->stops = nullptr;
    if (--s_boxes == 0)
        tester_samples_release();
}

void make_class() {
    qorclass *c = class_new("jgraphics_tester", as_method(tester_new), as_method(tester_free),
                            sizeof(t_jgraphics_tester), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kClassFlags);
    class_addmethod(c, as_method(tester_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_mouseenter), "mouseenter", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(m_paintmeth), "paintmeth", ATOM_SYM, 0);
    // The symbol may be left out; do_read then sees an empty name and opens the dialog.
    class_addmethod(c, as_method(m_read), "read", ATOM_DEFSYM, 0);
    // The member pointers are template arguments, so each message is tied to one of the two
    // matrices when it is registered.
    constexpr auto user = &t_jgraphics_tester::matrix;
    constexpr auto pattern = &t_jgraphics_tester::patternmatrix;
    class_addmethod(c, as_method(m_identity<user>), "identity", 0);
    class_addmethod(c, as_method(m_translate<user>), "translate", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_scale<user>), "scale", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_rotate<user>), "rotate", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_identity<pattern>), "patternidentity", 0);
    class_addmethod(c, as_method(m_translate<pattern>), "patterntranslate", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_rotate<pattern>), "patternrotate", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_scale<pattern>), "patternscale", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_setpattern), "setpattern", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_addcolorstop), "addcolorstop", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_clearcolorstops), "clearcolorstops", 0);
    class_addmethod(c, as_method(m_autoscale), "autoscale", ATOM_LONG, 0);
    class_addmethod(c, as_method(m_size), "size", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_param<0>), "param1", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(m_param<1>), "param2", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(m_param<2>), "param3", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(m_param<3>), "param4", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(m_settext), "settext", ATOM_SYM, 0);
    class_addmethod(c, as_method(m_setmouse), "setmouse", ATOM_LONG, 0);
    // A box made without a rect of its own is 128 by 128.
    class_attr_addattr_parse(c, gensym("patching_rect"), gensym("default"), gensym("float64"), 0,
                             "0. 0. 128. 128.");
    class_register(gensym("box"), c);
    s_class = c;
}

} // namespace
} // namespace qor

// Later calls do nothing, and one that arrives while the first is running waits until it has
// finished.
extern "C" void jgraphics_tester_initclass(void) { std::call_once(qor::s_once, qor::make_class); }
