/*
** parameters/presets/preset_view.cpp
** The preset box on screen: the grid of slot squares, the hover label and
** the pointer that recalls, stores and clears.
*/
#include "parameters/presets/preset_box.h"
#include "parameters/presets/preset_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/keyevents.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qor {

namespace {

double pitch(const PresetBox *x) { return double(x->bubblesize + x->spacing); }

qlong whole_steps(double extent, const PresetBox *x) {
    const double steps = (extent - x->margin) / pitch(x);
    return steps >= 1 ? qlong(steps) : 1;
}

qlong clamp_step(double along, const PresetBox *x, qlong count) {
    const double from = along - x->margin;
    if (from <= 0)
        return 0;
    return std::min(qlong(from / pitch(x)), count - 1);
}

struct Square {
    double x, y, side;
};

Square square_of(const PresetBox *x, qlong columns, qlong k) {
    const qlong column = (k - 1) % columns, row = (k - 1) / columns;
    return {x->margin + column * pitch(x), x->margin + row * pitch(x), double(x->bubblesize)};
}

jrgba state_color(const PresetBox *x, qlong state) {
    jrgba c = x->emptycolor;
    if (state == 0) {
        c = x->active1;
        jgraphics_jrgba_set_brightness(&c, 0.4);
    } else if (state == 1) {
        c = x->active1;
    } else if (state == 2) {
        c = x->stored1;
    }
    return c;
}

jrgba hover_color(const PresetBox *x, jrgba state) {
    const bool shift = x->modifiers & KEYEVENT_MOD_SHIFT, option = x->modifiers & KEYEVENT_MOD_OPTION;
    if (!shift)
        return state;
    jrgba c = option ? x->emptycolor : x->active1;
    c.alpha *= 0.4;
    return c;
}

void fill(t_jgraphics *g, const jrgba &c, const Square &s) {
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_rectangle_fill_fast(g, s.x, s.y, s.side, s.side);
}

void label_text(PresetBox *x, qlong k, char *text, size_t capacity) {
    std::snprintf(text, capacity, "%lld", static_cast<long long>(k));
    if (symbol *name = preset_storage_slotname(x, k)) {
        const size_t used = std::strlen(text);
        std::snprintf(text + used, capacity - used, ": %s", name->name);
    }
}

struct LabelRect {
    double x, y, w, h;
};

LabelRect place_label(const Square &s, double tw, double th, double W, double H) {
    if (s.side > tw + 1 && s.side > th + 2)
        return {s.x, s.y, s.side, s.side};
    const double right = s.x + s.side;
    const bool room = right + tw + 5 <= W - 2;
    const double y = s.y + th > H ? H - th : s.y;
    if (tw < s.side && th < s.side)
        return {room ? right + 4 : s.x - s.side - 4, y, s.side, s.side};
    LabelRect r{room ? right + 4 : s.x - tw - 4, y, tw, std::max(th, s.side)};
    if (r.x < 5) {
        if (W - right <= s.x) {
            r.w = s.x - 6;
            r.x = 2;
        } else {
            r.x = right + 4;
            r.w = W - 2 - r.x;
        }
    }
    return r;
}

void draw_label(PresetBox *x, t_jgraphics *g, const Square &s, qlong k, double W, double H) {
    jrgba text = x->textcolor;
    if (text.alpha <= 0)
        return;
    char words[256];
    label_text(x, k, words, sizeof words);
    t_jfont *font = jfont_create(jbox_get_fontname(&x->b.b_ob)->name, jbox_get_font_slant(&x->b.b_ob),
                                 jbox_get_font_weight(&x->b.b_ob), jbox_get_fontsize(&x->b.b_ob));
    if (!font)
        return;
    double tw = 0, th = 0;
    jfont_text_measure(font, words, &tw, &th);
    const LabelRect r = place_label(s, tw, th, W, H);
    jrgba behind{};
    jgraphics_jrgba_contrasting(&behind, &text, 1.0);
    behind.alpha = text.alpha * 0.4;
    jgraphics_set_source_jrgba(g, &behind);
    jgraphics_rectangle_rounded(g, r.x - 2, r.y - 2, r.w + 4, r.h + 4, 4, 4);
    jgraphics_fill(g);
    if (t_jtextlayout *layout = jtextlayout_create()) {
        jtextlayout_set(layout, words, font, r.x, r.y, r.w, r.h, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED,
                        JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
        jtextlayout_settextcolor(layout, &text);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

void draw_hovered(PresetBox *x, t_jgraphics *g, const Square &s, const jrgba &state) {
    fill(g, hover_color(x, state), s);
    jrgba outline{};
    jgraphics_jrgba_contrasting(&outline, &state, 0.4);
    jgraphics_set_source_jrgba(g, &outline);
    jgraphics_set_line_width(g, 1);
    jgraphics_rectangle(g, s.x + 0.5, s.y + 0.5, s.side - 1, s.side - 1);
    jgraphics_stroke(g);
}

void send_number(PresetBox *x, qlong index, qlong n) {
    if (x->outlets[index])
        outlet_int(static_cast<outlet *>(x->outlets[index]), n);
}

qlong slot_at(PresetBox *x, object *view, qpt pt) {
    qrect r{};
    if (jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return 0;
    return jpreset_pt2index(x, &r, pt.x, pt.y);
}

} // namespace

void preset_grid(const PresetBox *x, double w, double h, qlong *columns, qlong *rows) {
    *columns = whole_steps(w, x);
    *rows = whole_steps(h, x);
}

qlong jpreset_pt2index(const PresetBox *x, const qrect *rect, double px, double py) {
    qlong columns = 1, rows = 1;
    preset_grid(x, rect->width, rect->height, &columns, &rows);
    return clamp_step(px, x, columns) + 1 + columns * clamp_step(py, x, rows);
}

void jpreset_paint(PresetBox *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    jpreset_pattrstorage_ensure(x, x->storagename);
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle_fill_fast(g, 0, 0, r.width, r.height);
    qlong columns = 1, rows = 1;
    preset_grid(x, r.width, r.height, &columns, &rows);
    const bool locked = patcherview_get_locked(view);
    const qlong shown = columns * rows;
    for (qlong k = 1; k <= shown; k++) {
        const Square s = square_of(x, columns, k);
        const jrgba c = state_color(x, jpreset_getstate(x, k));
        if (locked && k == x->hovered) {
            draw_hovered(x, g, s, c);
            continue;
        }
        fill(g, c, s);
    }
    if (locked && x->hovered > 0 && x->hovered <= shown)
        draw_label(x, g, square_of(x, columns, x->hovered), x->hovered, r.width, r.height);
}

void jpreset_mousedown(PresetBox *x, object *view, qpt pt, qlong modifiers) {
    const qlong k = slot_at(x, view, pt);
    x->storepending = 0;
    x->pressed = 0;
    x->modifiers = modifiers;
    const bool shift = modifiers & KEYEVENT_MOD_SHIFT, option = modifiers & KEYEVENT_MOD_OPTION;
    if (k <= 0)
        return;
    if (shift && option) {
        jpreset_clear(x, k);
    } else if (shift) {
        x->pressed = k;
        x->storepending = 1;
        preset_redraw(x);
    } else if (jpreset_getstate(x, k) < 3) {
        jpreset_execute(x, k);
        send_number(x, 1, k);
        x->pressed = k;
    }
}

void jpreset_mouseup(PresetBox *x, object *, qpt, qlong) {
    x->modifiers = 0;
    if (!x->pressed)
        return;
    if (x->storepending) {
        const qlong k = x->pressed;
        jpreset_store(x, k);
        send_number(x, 3, k);
        x->storepending = 0;
    }
    x->pressed = 0;
    preset_redraw(x);
}

void jpreset_mousemove(PresetBox *x, object *view, qpt pt, qlong modifiers) {
    const qlong k = slot_at(x, view, pt);
    if (k == x->hovered && modifiers == x->modifiers)
        return;
    x->hovered = k;
    x->modifiers = modifiers;
    preset_redraw(x);
}

void jpreset_mouseleave(PresetBox *x, object *, qpt, qlong) {
    x->modifiers = 0;
    if (x->hovered) {
        x->hovered = 0;
        preset_redraw(x);
    }
}

} // namespace qor
