/*
** objects/widgets/live_line.cpp
** The stand-in "live.line" box: a line in "linecolor" along the longer
** side of its rectangle, centred across the shorter one and at most two
** pixels thick, to set parts of a window apart. A full widget or an external of that name replaces it.
*/
#include "objects/objects_entries.h"
#include "objects/widgets/least_box.h"

#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jgraphics.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace {

struct LiveLine {
    jbox b;
    jrgba linecolor;
};

constexpr qlong kFlags = JBOX_NODRAWBOX | JBOX_GROWBOTH;
constexpr double kThickest = 2;

qorclass *g_class = nullptr;
std::once_flag g_once;

void init(jbox *b) { reinterpret_cast<LiveLine *>(b)->linecolor = {0.5, 0.5, 0.5, 1}; }

void *line_new(symbol *, qlong argc, atom *argv) { return qor::box_from_dictionary(g_class, kFlags, argc, argv, init); }

void line_free(LiveLine *x) { jbox_free(&x->b); }

void line_paint(LiveLine *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    jgraphics_set_source_jrgba(g, &x->linecolor);
    const bool across = r.width >= r.height;
    const double thickness = std::min(across ? r.height : r.width, kThickest);
    if (across)
        jgraphics_rectangle(g, 0, (r.height - thickness) / 2, r.width, thickness);
    else
        jgraphics_rectangle(g, (r.width - thickness) / 2, 0, thickness, r.height);
    jgraphics_fill(g);
}

void make_class() {
    qorclass *c = qor::least_box_class("live.line", qor::as_method(line_new), qor::as_method(line_free),
                                       sizeof(LiveLine), kFlags);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(line_paint), "paint", ATOM_CANT, 0);
    // A line is thinner than the smallest box.
    class_attr_addattr_parse(c, gensym("patching_size"), gensym("min"), gensym("float64"), 0, "1. 1.");
    class_addattr(c, attr_offset_array_new(gensym("linecolor"), gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           qlong(offsetof(LiveLine, linecolor))));
    class_attr_addattr_parse(c, gensym("linecolor"), gensym("style"), gensym("symbol"), 0, "rgba");
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void live_line_initclass(void) { std::call_once(g_once, make_class); }
