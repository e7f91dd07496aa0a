/*
** objects/widgets/panel.cpp
** The "panel" box: a rectangle filled with "bgcolor", its corners
** rounded by "rounded" pixels, outlined "border" pixels wide in
** "bordercolor". Generated windows lay it behind rows of other boxes; it
** takes no clicks of its own. Made only while no class of that name
** exists, so an external of that name wins.
*/
#include "objects/objects_entries.h"
#include "objects/widgets/least_box.h"

#include "core/classes/class_record.h"
#include "qor/attrprops.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jgraphics.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace {

// Draws a filled, optionally outlined rectangle and registers it as a box class. make_class runs
// once, ties the paint method and the attributes to the fields of Panel by byte offset, and stores
// the class in g_class, which panel_new needs to build a box. init gives a new record its look,
// the setters change it and ask for a redraw, and panel_paint reads the fields afresh at each
// paint. The jbox must stay the first member, because init casts a jbox pointer straight to a
// Panel.
struct Panel {
    jbox b;
    double rounded;
    jrgba bgcolor;
    qlong border;
    jrgba bordercolor;
};

constexpr qlong kFlags = JBOX_NODRAWBOX | JBOX_GROWBOTH;

qorclass *g_class = nullptr;
std::once_flag g_once;

void init(jbox *b) {
    auto *x = reinterpret_cast<Panel *>(b);
    x->rounded = 8;
    x->bgcolor = {0.29, 0.31, 0.30, 1};
    x->border = 0;
    x->bordercolor = {0.5, 0.5, 0.5, 1};
}

void *panel_new(symbol *, qlong argc, atom *argv) { return qor::box_from_dictionary(g_class, kFlags, argc, argv, init); }

void panel_free(Panel *x) { jbox_free(&x->b); }

// Only lays down the path; the caller sets the colour and then fills or strokes it. The inset
// moves the top left corner but does not shrink width and height, so the caller subtracts the
// border itself.
void outline(t_jgraphics *g, double inset, double width, double height, double radius) {
    if (radius > 0)
        jgraphics_rectangle_rounded(g, inset, inset, width, height, radius, radius);
    else
        jgraphics_rectangle(g, inset, inset, width, height);
}

// With "rounded" at 30 in a 100 by 40 rectangle the radius comes out as 20; a negative value gives
// 0 and so square corners.
void panel_paint(Panel *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    // A radius past half the shorter side would turn the corners inside out.
    const double radius = std::clamp(x->rounded, 0.0, std::min(r.width, r.height) / 2);
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    outline(g, 0, r.width, r.height, radius);
    jgraphics_fill(g);
    if (x->border <= 0)
        return;
    // The outline lies inside the rectangle, so a neighbour never covers it.
    const double w = double(x->border);
    jgraphics_set_source_jrgba(g, &x->bordercolor);
    jgraphics_set_line_width(g, w);
    // A stroke spreads half its width to either side of its path. With a border of 4 in a width of
    // 100 the path runs from 2 to 98, and the stroke covers 0 to 4 and 96 to 100. A radius of 8
    // becomes 6 here, which keeps the stroke's outer corner at 8, in line with the fill.
    outline(g, w / 2, r.width - w, r.height - w, std::max(0.0, radius - w / 2));
    jgraphics_stroke(g);
}

// Both colour setters end here and pass the field to write. Fewer than three numbers leave the old
// colour in place and return an error; with exactly three the colour is opaque.
qerr read_color(Panel *x, jrgba &colour, qlong argc, atom *argv) {
    if (argc < 3 || !argv)
        return QERR_GENERIC;
    colour = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
              argc > 3 ? atom_getfloat(argv + 3) : 1.0};
    jbox_redraw(&x->b);
    return QERR_NONE;
}

qerr set_color(Panel *x, void *, qlong argc, atom *argv) { return read_color(x, x->bgcolor, argc, argv); }
qerr set_bordercolor(Panel *x, void *, qlong argc, atom *argv) { return read_color(x, x->bordercolor, argc, argv); }

qerr set_border(Panel *x, void *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    // A negative width is stored as 0, which panel_paint takes as no outline.
    x->border = std::max<qlong>(0, atom_getlong(argv));
    jbox_redraw(&x->b);
    return QERR_NONE;
}

void make_class() {
    qorclass *c = qor::least_box_class("panel", qor::as_method(panel_new), qor::as_method(panel_free),
                                       sizeof(Panel), kFlags);
    // Returning here leaves g_class null, and call_once still counts the run as done, so a later
    // panel_initclass does not try again.
    if (!c)
        return;
    class_addmethod(c, qor::as_method(panel_paint), "paint", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(gensym("rounded"), gensym("float64"), 0, nullptr, nullptr,
                                     qlong(offsetof(Panel, rounded))));
    class_addattr(c, attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0, nullptr,
                                           qor::as_method(set_color), 0, qlong(offsetof(Panel, bgcolor))));
    class_attr_addattr_parse(c, gensym("bgcolor"), gensym("style"), gensym("symbol"), 0, "rgba");
    class_addattr(c, attr_offset_new(gensym("border"), gensym("long"), 0, nullptr, qor::as_method(set_border),
                                     qlong(offsetof(Panel, border))));
    class_addattr(c, attr_offset_array_new(gensym("bordercolor"), gensym("float64"), 4, 0, nullptr,
                                           qor::as_method(set_bordercolor), 0, qlong(offsetof(Panel, bordercolor))));
    class_attr_addattr_parse(c, gensym("bordercolor"), gensym("style"), gensym("symbol"), 0, "rgba");
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void panel_initclass(void) { std::call_once(g_once, make_class); }
