/*
** objects/widgets/textbutton.cpp
** The "textbutton" box: a labelled button ("text" in the box's font)
** that tells its clients "mousedown" when pressed and bangs its outlet.
** The documentation windows attach to it for their buttons. Made only
** while no class of that name exists, so an external of that name wins.
*/
#include "objects/objects_entries.h"
#include "objects/widgets/least_box.h"
#include "objects/widgets/widget_attrs.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/sysmem.h"

#include <cstring>
#include <mutex>

namespace {

// One labelled button. The jbox has to stay the first member, because init casts the jbox pointer
// it is given straight to this type. The text and the three colours are exposed as attributes by
// offset in make_class.
struct TextButton {
    jbox b;
    outlet *out;
    symbol *text;
    jrgba bgcolor;
    jrgba textcolor;
    jrgba activebgcolor;
    // Set by mousedown and cleared by mouseup; paint reads it to pick the fill colour.
    char pressed;
};

constexpr qlong kFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH | JBOX_FONTATTR;

qorclass *g_class = nullptr;
std::once_flag g_once;

// Handed to box_from_dictionary as a callback, to fill in the outlet, label and colours of a new
// box.
void init(jbox *b) {
    auto *x = reinterpret_cast<TextButton *>(b);
    x->out = bangout(x);
    x->text = gensym("Button");
    x->bgcolor = {0.85, 0.85, 0.85, 1};
    x->activebgcolor = {0.6, 0.6, 0.6, 1};
    x->textcolor = {0, 0, 0, 1};
}

void *textbutton_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(g_class, kFlags, argc, argv, init);
}

void textbutton_free(TextButton *x) { jbox_free(&x->b); }

void textbutton_paint(TextButton *x, object *view) {
    qrect r{};
    t_jgraphics *g = qor::widgets::painting(&x->b.b_ob, view, r);
    if (!g)
        return;
    // The fill goes down first so that the label lands on top of it.
    jgraphics_set_source_jrgba(g, x->pressed ? &x->activebgcolor : &x->bgcolor);
    jgraphics_rectangle_rounded(g, 0, 0, r.width, r.height, 4, 4);
    jgraphics_fill(g);
    symbol *face = jbox_get_fontname(&x->b.b_ob);
    const double size = jbox_get_fontsize(&x->b.b_ob);
    jgraphics_select_font_face(g, face ? face->name : "", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL);
    // A size of zero or less falls back to 12, so the label still has a height.
    jgraphics_set_font_size(g, size > 0 ? size : 12);
    const char *label = x->text ? x->text->name : "";
    double w = 0, h = 0;
    // Measured after the face and size are set, since both results depend on the font.
    jgraphics_text_measure(g, label, &w, &h);
    // With a box 40 high, ascent 11 and descent 3, the baseline lands at (40 - 14) / 2 + 11 = 24.
    t_jgraphics_font_extents e{};
    jgraphics_font_extents(g, &e);
    jgraphics_set_source_jrgba(g, &x->textcolor);
    // Text is set on its baseline: centre the ascent and descent.
    jgraphics_move_to(g, (r.width - w) / 2, (r.height - (e.ascent + e.descent)) / 2 + e.ascent);
    jgraphics_show_text(g, label);
}

// The button acts on the press, not the release: clients are notified first, then the outlet
// bangs.
void textbutton_mousedown(TextButton *x, object *, qpt, qlong) {
    x->pressed = 1;
    jbox_redraw(&x->b);
    object_notify(x, gensym("mousedown"), nullptr);
    outlet_bang(x->out);
}

void textbutton_mouseup(TextButton *x, object *, qpt, qlong) {
    x->pressed = 0;
    jbox_redraw(&x->b);
}

void make_class() {
    qorclass *c = qor::least_box_class("textbutton", qor::as_method(textbutton_new), qor::as_method(textbutton_free),
                                       sizeof(TextButton), kFlags);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(textbutton_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(textbutton_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(textbutton_mouseup), "mouseup", ATOM_CANT, 0);
    // The helper takes the type by name, so it serves for a symbol field as well.
    qor::widgets::add_number(c, "text", "symbol", offsetof(TextButton, text));
    qor::widgets::add_rgba(c, "bgcolor", offsetof(TextButton, bgcolor));
    qor::widgets::add_rgba(c, "textcolor", offsetof(TextButton, textcolor));
    qor::widgets::add_rgba(c, "activebgcolor", offsetof(TextButton, activebgcolor));
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

// Later calls do nothing, even if the first one got no class.
void textbutton_initclass(void) { std::call_once(g_once, make_class); }
