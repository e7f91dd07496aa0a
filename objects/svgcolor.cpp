/*
** objects/svgcolor.cpp
** The least "svgcolor" box: an icon named by "filename" whose colours the
** messages "remap_on" and "remap_off" replace ("clear" forgets them). It
** has no drawing of its own yet: it fills its rectangle with the colour
** opaque black maps to, the colour every icon of the program is drawn in.
** A click tells the listeners "mouseup".
*/
#include "objects/objects_entries.h"
#include "objects/least_box.h"

#include "core/classes/class_record.h"
#include "qor/attrprops.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/post.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace {

// Paints a box in one flat colour looked up in a list of colour replacements. Messages edit the
// list and ask for a redraw, and painting searches it afresh each time, so no colour is cached.
// Each entry belongs to the on or the off state, and a click flips that state when togglemode is
// set. The list is made in init, must exist before a handler runs, and is deleted in
// svgcolor_free.
struct Remap {
    jrgba from;
    jrgba to;
    bool on; // "remap_on" (the toggled state) or "remap_off"
};

struct SvgColor {
    jbox b;
    symbol *filename;
    char draggable;
    char togglemode;
    char toggled;
    std::vector<Remap> *remaps;
};

// Given both to the class and to each box made from it, so the two agree.
constexpr qlong kFlags = JBOX_NODRAWBOX | JBOX_GROWBOTH;

qorclass *g_class = nullptr;
std::once_flag g_once;

void init(jbox *b) {
    auto *x = reinterpret_cast<SvgColor *>(b);
    x->filename = gensym("");
    x->remaps = new std::vector<Remap>;
}

void *svgcolor_new(symbol *, qlong argc, atom *argv) { return qor::box_from_dictionary(g_class, kFlags, argc, argv, init); }

void svgcolor_free(SvgColor *x) {
    jbox_free(&x->b);
    delete x->remaps;
    x->remaps = nullptr;
}

void svgcolor_clear(SvgColor *x) {
    x->remaps->clear();
    jbox_redraw(&x->b);
}

// Keeps at most one entry for each pair of state and source colour: a second message for the same
// pair overwrites the first in place. Atoms past the eighth are ignored.
void add_remap(SvgColor *x, bool on, qlong argc, atom *argv) {
    if (argc < 8) {
        object_error(&x->b.b_ob, "%s: needs eight numbers", on ? "remap_on" : "remap_off");
        return;
    }
    // Four numbers of the source, then four of the target, alpha last: "remap_on 0 0 0 1 1 0 0 1"
    // turns opaque black into opaque red in the on state.
    Remap r{{atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)},
            {atom_getfloat(argv + 4), atom_getfloat(argv + 5), atom_getfloat(argv + 6), atom_getfloat(argv + 7)},
            on};
    for (Remap &known : *x->remaps)
        if (known.on == on && jrgba_compare(&known.from, &r.from)) {
            known = r;
            jbox_redraw(&x->b);
            return;
        }
    x->remaps->push_back(r);
    jbox_redraw(&x->b);
}

void svgcolor_remap_on(SvgColor *x, symbol *, qlong argc, atom *argv) { add_remap(x, true, argc, argv); }
void svgcolor_remap_off(SvgColor *x, symbol *, qlong argc, atom *argv) { add_remap(x, false, argc, argv); }

void svgcolor_paint(SvgColor *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    const jrgba black{0, 0, 0, 1};
    jrgba shown = black;
    // toggled counts only in togglemode; otherwise the off entries apply, whatever it holds.
    const bool on = x->togglemode && x->toggled;
    // add_remap leaves at most one entry that can match here, so the order of the list does not
    // matter. With no match, black itself is shown.
    for (const Remap &m : *x->remaps)
        if (m.on == on && jrgba_compare(&m.from, &black))
            shown = m.to;
    jgraphics_set_source_jrgba(g, &shown);
    // The rectangle fetched for the view gives only the size; drawing starts at the origin.
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
}

void svgcolor_mousedown(SvgColor *, object *, qpt, qlong) {}

void svgcolor_mouseup(SvgColor *x, object *, qpt, qlong) {
    // Flipped before the listeners are told, so a repaint they cause already shows the new state.
    if (x->togglemode)
        x->toggled = !x->toggled;
    object_notify(x, gensym("mouseup"), nullptr);
    jbox_redraw(&x->b);
}

void make_class() {
    qorclass *c = qor::least_box_class("svgcolor", qor::as_method(svgcolor_new), qor::as_method(svgcolor_free),
                                       sizeof(SvgColor), kFlags);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(svgcolor_clear), "clear", 0);
    class_addmethod(c, qor::as_method(svgcolor_remap_on), "remap_on", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(svgcolor_remap_off), "remap_off", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(svgcolor_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(svgcolor_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(svgcolor_mouseup), "mouseup", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(gensym("filename"), gensym("symbol"), 0, nullptr, nullptr,
                                     qlong(offsetof(SvgColor, filename))));
    class_addattr(c, attr_offset_new(gensym("draggable"), gensym("char"), 0, nullptr, nullptr,
                                     qlong(offsetof(SvgColor, draggable))));
    class_addattr(c, attr_offset_new(gensym("togglemode"), gensym("char"), 0, nullptr, nullptr,
                                     qlong(offsetof(SvgColor, togglemode))));
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void svgcolor_initclass(void) { std::call_once(g_once, make_class); }
