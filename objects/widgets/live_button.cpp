/*
** objects/widgets/live_button.cpp
** The "live.button" box: a round button that tells its clients
** "modified" and bangs its outlet when pressed, painted in
** "activebgcolor" while the pointer holds it down. The hover help's
** documentation button attaches to it. Made only while no class of that
** name exists, so an external of that name wins.
*/
#include "objects/objects_entries.h"
#include "objects/widgets/least_box.h"
#include "objects/widgets/widget_attrs.h"

#include "core/classes/class_record.h"

#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/message.h"

#include <algorithm>
#include <mutex>

namespace {

// Draws a round button and turns a press into a notification and a bang. make_class registers the
// class once and keeps it in g_class, from which live_button_new makes each box, with init adding
// the outlet and the default colours. The mouse handlers and the paint method share the pressed
// flag: the handlers change it and ask for a redraw, and painting picks the fill colour from it.
struct LiveButton {
    jbox b;
    outlet *out;
    jrgba bgcolor;
    jrgba activebgcolor;
    jrgba bordercolor;
    char pressed;
};

constexpr qlong kFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

// Null until make_class has registered the class.
qorclass *g_class = nullptr;
std::once_flag g_once;

void init(jbox *b) {
    auto *x = reinterpret_cast<LiveButton *>(b);
    x->out = bangout(x);
    x->bgcolor = {0.35, 0.35, 0.35, 1};
    x->activebgcolor = {1, 0.71, 0.2, 1};
    x->bordercolor = {0.2, 0.2, 0.2, 1};
}

void *live_button_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(g_class, kFlags, argc, argv, init);
}

void live_button_free(LiveButton *x) { jbox_free(&x->b); }

void live_button_paint(LiveButton *x, object *view) {
    qrect r{};
    t_jgraphics *g = qor::widgets::painting(&x->b.b_ob, view, r);
    if (!g)
        return;
    // The diameter is the shorter side less 2, which leaves room for the outline, half of whose
    // width falls outside the path: a 40 by 20 box gives d = 18, placed at (11, 1). A side under 2
    // gives 0 instead of a negative size.
    const double d = std::max(0.0, std::min(r.width, r.height) - 2);
    jgraphics_ellipse(g, (r.width - d) / 2, (r.height - d) / 2, d, d);
    jgraphics_set_source_jrgba(g, x->pressed ? &x->activebgcolor : &x->bgcolor);
    // Keeps the path, so that the stroke below outlines the same circle.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_jrgba(g, &x->bordercolor);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
}

// A bang message goes straight to the outlet, without the notification or the colour change of a
// click.
void live_button_bang(LiveButton *x) { outlet_bang(x->out); }

void live_button_mousedown(LiveButton *x, object *, qpt, qlong) {
    x->pressed = 1;
    jbox_redraw(&x->b);
    object_notify(x, gensym("modified"), nullptr);
    outlet_bang(x->out);
}

void live_button_mouseup(LiveButton *x, object *, qpt, qlong) {
    x->pressed = 0;
    jbox_redraw(&x->b);
}

void make_class() {
    qorclass *c = qor::least_box_class("live.button", qor::as_method(live_button_new),
                                       qor::as_method(live_button_free), sizeof(LiveButton), kFlags);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(live_button_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(live_button_bang), "bang", 0);
    class_addmethod(c, qor::as_method(live_button_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(live_button_mouseup), "mouseup", ATOM_CANT, 0);
    qor::widgets::add_rgba(c, "bgcolor", offsetof(LiveButton, bgcolor));
    qor::widgets::add_rgba(c, "activebgcolor", offsetof(LiveButton, activebgcolor));
    qor::widgets::add_rgba(c, "bordercolor", offsetof(LiveButton, bordercolor));
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void live_button_initclass(void) { std::call_once(g_once, make_class); }
