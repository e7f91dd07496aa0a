/*
** objects/chooser/chooser_view.cpp
** How the chooser's rows look and what it answers its data view: a row's
** background, the preview control at its left and its text in the box's
** font and justification; cell texts, row colours, sizes, focus, the
** drag item of a row, and painting over the list by a script's painter.
*/
#include "objects/chooser/chooser.h"

#include "core/classes/class_record.h"

#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qor::chooser {
namespace {

// Paints the rows and answers the data view's questions about them. chooser_paintitem draws a row
// from its background up: the preview control through drawpreview, then the text laid out beside
// it. It also leaves lastrowheight and effectivemargin behind, which chooser_click needs to find
// the control, so a row has to be painted before a click can hit it. The row's text is read under
// the box's mutex. add_view_methods ties the handlers to their message names.
constexpr double kTwoPi = 6.283185307179586;

qlong index_of(t_rowref row) { return qlong(reinterpret_cast<intptr_t>(row)) - 1; }

t_jgraphics_text_justification justification_of(char j) {
    const int left = JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED;
    const int centre = JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED;
    const int right = JGRAPHICS_TEXT_JUSTIFICATION_RIGHT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED;
    const int other = JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED;
    // Fails the build if the sum of these two library flags changes.
    static_assert(JGRAPHICS_TEXT_JUSTIFICATION_LEFT + JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED == 33);
    return t_jgraphics_text_justification(j == 0 ? left : j == 1 ? centre : j == 2 ? right : other);
}

// Bit 0 of the face is bold and bit 1 italic, so 3 is both. The caller has to destroy the font.
t_jfont *box_font(Chooser *x) {
    const char face = x->b.b_fontface;
    return jfont_create(jbox_get_fontname(&x->b.b_ob)->name,
                        (face & 2) ? JGRAPHICS_FONT_SLANT_ITALIC : JGRAPHICS_FONT_SLANT_NORMAL,
                        (face & 1) ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL,
                        jbox_get_fontsize(&x->b.b_ob));
}

// Progress as the arc's end: nothing below 0 (or for no number), a full
// circle at 1 and above.
double arc_end(double progress) {
    // The negated test also catches NaN, which progress <= 0 would let through.
    if (!(progress > 0))
        return 0;
    return progress >= 1 ? kTwoPi : progress * kTwoPi;
}

void drawpreview(Chooser *x, t_jgraphics *g, jrgba colour, bool highlighted, double left, double size) {
    // colour is a copy, so the fade without a player stays in this call.
    if (!x->player)
        colour.alpha = 0.5;
    // The inner sign takes the middle 30 percent: a size of 20 gives a square of 6, 7 in from the
    // edges, and pause bars 2.4 wide with 1.2 between them.
    const double e = 0.35 * size;
    const double ix = left + e, iy = e, iw = size - 2 * e, ih = size - 2 * e;
    jgraphics_set_source_jrgba(g, &colour);
    if (highlighted && x->playing) {
        jgraphics_rectangle(g, ix, iy, 0.4 * iw, ih);
        jgraphics_rectangle(g, ix + 0.6 * iw, iy, 0.4 * iw, ih);
    } else {
        jgraphics_move_to(g, ix + 0.1 * iw, iy);
        jgraphics_line_to(g, ix + iw, iy + ih / 2);
        jgraphics_line_to(g, ix + 0.1 * iw, iy + ih);
        jgraphics_close_path(g);
    }
    jgraphics_fill(g);
    // For a size of 20 the ring has radius 8 and a line of 2.4, so its outer edge at 9.2 stays
    // inside the cell.
    const double m = 0.1 * size;
    const double rw = size - 2 * m;
    const double cx = left + m + rw / 2, cy = m + rw / 2, radius = rw / 2;
    jgraphics_set_line_width(g, 0.12 * size);
    if (highlighted && x->player) {
        jrgba faint = colour;
        faint.alpha = 0.5;
        jgraphics_set_source_jrgba(g, &faint);
        jgraphics_arc(g, cx, cy, radius, 0, kTwoPi);
        jgraphics_stroke(g);
        jgraphics_set_source_jrgba(g, &colour);
        if (const double end = arc_end(x->progress); end > 0) {
            jgraphics_arc(g, cx, cy, radius, 0, end);
            jgraphics_stroke(g);
        }
    } else {
        jgraphics_arc(g, cx, cy, radius, 0, kTwoPi);
        jgraphics_stroke(g);
    }
}

void chooser_paintitem(Chooser *x, object *view, symbol *, t_rowref row, qlong selected, qlong,
                       double width, double height) {
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    if (!g)
        return;
    const char justification = x->b.b_textjustification;
    x->lastrowheight = height;
    const qlong index = index_of(row);
    // Even rows take stripecolor, the same rule as in chooser_getrowcolor. A selected row is
    // filled with a transparent colour when useselectioncolor is off.
    jrgba back;
    if (selected)
        back = x->useselectioncolor ? x->selectioncolor : jrgba{0, 0, 0, 0};
    else
        back = index % 2 == 0 ? x->stripecolor : x->bgcolor;
    jgraphics_set_source_jrgba(g, &back);
    jgraphics_rectangle(g, 0, 0, width, height);
    jgraphics_fill(g);
    const jrgba text = x->textcolor;
    // item_text_locked expects the mutex to be held. The early return has to unlock it as well.
    systhread_mutex_lock(x->mutex);
    std::string item;
    if (!item_text_locked(x, index, item)) {
        systhread_mutex_unlock(x->mutex);
        return;
    }
    t_jfont *font = box_font(x);
    // Done on the first paint after measuremargin is set, since the automatic margin needs the
    // font's height; a margin of 0 means automatic.
    if (x->measuremargin) {
        double h = 0;
        if (font)
            jfont_text_measure(font, "Xg", nullptr, &h);
        x->effectivemargin = x->margin ? x->margin : automatic_margin(x, h);
        x->measuremargin = 0;
    }
    const double margin = double(x->effectivemargin);
    double previewwidth = 0;
    if (x->preview) {
        // Height 20 and margin 4 put the text at 4 + 24 = 28; in a row 200 wide it gets 168 and
        // ends at 196, leaving the right margin.
        previewwidth = 1.2 * height;
        drawpreview(x, g, text, index == x->previewrow, margin, height);
    }
    t_jtextlayout *layout = jtextlayout_create();
    if (layout && font)
        jtextlayout_set(layout, item.c_str(), font, margin + previewwidth, 0,
                        width - (2 * margin + previewwidth), height, justification_of(justification),
                        JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    // Drawing needs just the layout and local copies, so the lock is given up first.
    systhread_mutex_unlock(x->mutex);
    if (layout) {
        jtextlayout_settextcolor(layout, &text);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

void chooser_paint(Chooser *x, object *view) {
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    qrect r = {};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
}

// Keeps the list column as wide as the box, in whole units: 150.7 becomes 150. Any size is
// accepted.
qlong chooser_oksize(Chooser *x, qrect *r) {
    if (r && x->dv)
        if (t_jcolumn *c = jdataview_getnamedcolumn(x->dv, list_column()))
            jcolumn_setwidth(c, qlong(r->width));
    return 1;
}

// size counts the closing zero, so "kick" in 4 bytes becomes "kic". A row without text gives an
// empty cell.
void chooser_getcelltext(Chooser *x, symbol *, t_rowref row, char *text, qlong size) {
    if (!text || size <= 0)
        return;
    std::string item;
    if (!item_text(x, index_of(row), item))
        item.clear();
    std::snprintf(text, size_t(size), "%s", item.c_str());
}

void chooser_getrowcolor(Chooser *x, t_rowref, qlong odd, jrgba *colour) {
    if (colour)
        *colour = odd ? x->bgcolor : x->stripecolor;
}

// The drag object keeps the index, not the text, so a name asked for later is read from the row as
// it is then. Null when no drag can be made.
void *chooser_getrowobject(Chooser *x, t_rowref row) { return chooserdrag_new(index_of(row), x); }

void chooser_mousedown(Chooser *, object *, qpt, qlong) {}

void chooser_focus(Chooser *x, object *view) {
    if (x->dv)
        jdataview_repaintforview(x->dv, view);
}

// p stays null when the lookup finds nothing, which the callers read as no painter.
void *painter(Chooser *x) {
    void *p = nullptr;
    object_obex_lookup(x, gensym("jspainter"), &p);
    return p;
}

qlong chooser_haspaintoverchildren(Chooser *x) { return painter(x) ? 1 : 0; }

void *chooser_performpaintoverchildren(Chooser *x, object *view) {
    if (!painter(x))
        return nullptr;
    return object_method(x, gensym("paint"), view);
}

// Pairs with chooser_freepatcherview: one tells the data view that a view shows it, the other that
// it no longer does.
void chooser_newpatcherview(Chooser *x, object *view) {
    if (x->dv)
        jdataview_patchervis(x->dv, view, &x->b.b_ob);
}

void chooser_freepatcherview(Chooser *x, object *view) {
    if (x->dv)
        jdataview_patcherinvis(x->dv, view);
}

} // namespace

void add_view_methods(qorclass *c) {
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"paintitem", as_method(chooser_paintitem)},
        {"paint", as_method(chooser_paint)},
        {"oksize", as_method(chooser_oksize)},
        {"getcelltext", as_method(chooser_getcelltext)},
        {"getrowcolor", as_method(chooser_getrowcolor)},
        {"getrowobject", as_method(chooser_getrowobject)},
        {"mousedown", as_method(chooser_mousedown)},
        {"focusgained", as_method(chooser_focus)},
        {"focuslost", as_method(chooser_focus)},
        {"haspaintoverchildren", as_method(chooser_haspaintoverchildren)},
        {"performpaintoverchildren", as_method(chooser_performpaintoverchildren)},
        {"newpatcherview", as_method(chooser_newpatcherview)},
        {"freepatcherview", as_method(chooser_freepatcherview)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
}

} // namespace qor::chooser
