/*
** docs/hoverhelp/helpoverui.cpp
** The hover help's bubble "helpoverui": a speech bubble whose pointer at
** the top centre points at the operator's box, filled with a grey
** gradient and outlined.
*/
#include "docs/hoverhelp/helpover.h"

#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

// Draws the speech bubble that lies behind the hover help's text, as a box class of its own.
// helpoverui_initclass registers the class once; its boxes are then built from a dictionary by
// helpoverui_new and drawn by helpoverui_paint in the size their view reports.
qorclass *s_class = nullptr;

constexpr qlong kBoxFlags = 558;

void helpoverui_paint(_helpoverui *x, object *view) {
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    const double w = r.width, h = r.height;
    // Drawing is relative to the box, so only the rectangle's size is used. In a box of 200 by 84
    // the body starts at y 16 and is 68 high, with the pointer's tip at 100, 0.
    jgraphics_bubble(g, 0, 16, w, h - 16, 7, w / 2, 0, 0, 0.5, 16);
    t_jpattern *gradient = jgraphics_pattern_create_linear(0, 0, 0, h);
    for (const auto [at, grey] : {std::pair{0.0, 0.42}, {0.5, 0.36}, {0.65, 0.26}, {1.0, 0.16}})
        jgraphics_pattern_add_color_stop_rgba(gradient, at, grey, grey, grey, 1);
    jgraphics_set_source(g, gradient);
    // Keeps the path after filling, so that the stroke below outlines the same bubble.
    jgraphics_fill_preserve(g);
    jgraphics_pattern_destroy(gradient);
    jgraphics_set_source_rgba(g, 0.25, 0.25, 0.25, 1);
    jgraphics_stroke(g);
}

void *helpoverui_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<_helpoverui *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The box is its own object. The dictionary's attributes are applied before jbox_ready, so the
    // box is complete when it is announced.
    x->b.b_object = &x->b.b_ob;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void helpoverui_free(_helpoverui *x) { jbox_free(&x->b); }

void make_class() {
    qorclass *c = class_new("helpoverui", qor::as_method(helpoverui_new), qor::as_method(helpoverui_free),
                            sizeof(_helpoverui), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Has the constructor called with a dictionary, which helpoverui_new requires.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, qor::as_method(helpoverui_paint), "paint", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_class = c;
}

} // namespace

extern "C" void helpoverui_initclass(void) {
    static std::once_flag once;
    std::call_once(once, make_class);
}
