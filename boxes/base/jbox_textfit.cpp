/*
** boxes/base/jbox_textfit.cpp
** Fitting a text box's rectangle to its text: to a wanted line count
** after loading, to its text on request, and to the share of the width
** the text took before a font change.
*/
#include "boxes/iolets/jbox_iolets.h"
#include "boxes/base/jbox_rects.h"

#include "patcher/notify/patcher_notify.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cmath>

namespace {

jbox *rec(object *box) { return reinterpret_cast<jbox *>(box); }

// Upper bound of the stepwise search in search_lines, which gives up once a trial width passes it.
constexpr double kWidestSearch = 4800;
// Layout width for measuring the text as one line; jbox_reline passes it when no line count was
// wanted.
constexpr double kSingleLineWidth = 40000;
// Widest fit when no view supplies a visible edge.
constexpr double kWidestFixed = 600;

// What a font change measured, between its two halves.
struct TextMeasurements {
    qlong patching_lines;
    qlong presentation_lines;
    // Text width divided by box width, as jbox_measuretext computes it; 0 means there is no ratio
    // to restore.
    double patching_ratio;
    double presentation_ratio;
    char has_presentation;
};

symbol *measurements_key() { return gensym("boxtextmeasurements"); }

void tell(object *box, const char *what) {
    if (object *p = rec(box)->b_patcher)
        jpatcher_boxnotify(p, box, gensym(what));
}

// Rereads the rectangle so that only width and height change and the position stays. Nothing
// happens when the rectangle can't be read.
void set_size(object *box, symbol *which, double width, double height) {
    qrect r{};
    if (jbox_getrect(box, which, &r) == QERR_NONE)
        jbox_setrect(rec(box), which, r.x, r.y, width, height);
}

// Widens or narrows in steps of 2 until the text shows the wanted lines.
void search_lines(object *box, symbol *which, const qrect &r, const qor::TextLayout &first,
                  qlong wanted) {
    // Too many lines need a wider box, too few a narrower one. With 3 lines, 1 wanted and a width
    // of 100, the trials are 102, 104 and so on.
    const double step = first.lines > wanted ? 2 : -2;
    double width = std::max(first.minwidth, r.width);
    qor::TextLayout t = first;
    for (;;) {
        width += step;
        if (width > kWidestSearch || width < first.minwidth)
            break;
        // Each trial starts again from the original height, because the layout call overwrites t
        // with its results.
        if (!qor::box_text_layout(box, width, r.height, &t))
            return;
        if (t.lines == wanted) {
            set_size(box, which, width, t.height);
            return;
        }
    }
    // No width within the limits gave the wanted count, so the box keeps its width, raised to the
    // text's minimum if it was below that.
    set_size(box, which, std::max(first.minwidth, r.width), t.height);
}

bool editing(object *field) { return object_attr_getlong(field, gensym("isediting")) != 0; }

// The widest a box may grow in the view before it passes its visible edge.
double widest_in_view(object *box, object *view) {
    qrect visible{};
    static symbol *const getvisible = gensym("getvisiblecanvasrect");
    method m = view ? zgetfn(view, getvisible) : nullptr;
    if (!m)
        return kWidestFixed;
    m(view, &visible);
    qrect r{};
    if (jbox_get_rect_for_view(box, view, &r) != QERR_NONE)
        return kWidestFixed;
    // Leaves 5 units free before the visible edge. With a visible area from 0 to 500 and a box at
    // x 100, the limit is 395.
    return visible.x + visible.width - r.x - 5;
}

bool has_text(object *box) {
    object *field = rec(box)->b_textfield;
    static symbol *const getptr = gensym("getptr");
    method m = zgetfn(field, getptr);
    const auto *text = m ? static_cast<const char *>(m(field)) : nullptr;
    // A field without "getptr" can't be asked, so it counts as having text and its laid-out width
    // is used.
    return !m || (text && text[0]);
}

// The text field's fit of the box to its text between two widths.
void size_to_text(object *box, symbol *which, double least, double most) {
    qrect r{};
    qor::TextLayout t{};
    if (jbox_getrect(box, which, &r) != QERR_NONE || !qor::box_text_layout(box, most, r.height, &t))
        return;
    // An empty box keeps its present width as the starting point, so that it doesn't collapse to
    // the width of no text.
    double width = has_text(box) ? t.width : r.width;
    // The lower limit is the larger of the text's minimum and least. With a text width of 20, a
    // minimum of 30 and a least of 40, the box becomes 40 wide.
    if (std::max(t.minwidth, least) > width)
        width = std::max(t.minwidth, least);
    else if (width > most)
        width = most;
    // The height in t belongs to the width that was laid out, so a width changed by the limits
    // needs a second layout before its height can be used.
    if (width != t.width && !qor::box_text_layout(box, width, r.height, &t))
        return;
    jbox_setrect(rec(box), which, r.x, r.y, width, std::max(t.height, t.minheight));
}

} // namespace

namespace qor {

// Returns false, leaving *out untouched, when the box has no text field or the field doesn't
// answer "getlayoutinfo". Otherwise the width and height go in as the size to lay out for, and the
// field can replace them through the pointers.
bool box_text_layout(object *box, double width, double height, TextLayout *out) {
    object *field = box ? rec(box)->b_textfield : nullptr;
    static symbol *const getlayoutinfo = gensym("getlayoutinfo");
    method m = field ? zgetfn(field, getlayoutinfo) : nullptr;
    if (!m)
        return false;
    out->width = width;
    out->height = height;
    out->lines = 0;
    out->minwidth = 0;
    out->minheight = 0;
    m(field, reinterpret_cast<void *>(qlong{1}), &out->width, &out->height, &out->lines,
      &out->minwidth, &out->minheight);
    return true;
}

} // namespace qor

extern "C" {

void jbox_reline(jbox *jb, symbol *which, qlong wanted) {
    object *box = jb ? &jb->b_ob : nullptr;
    object *field = box ? rec(box)->b_textfield : nullptr;
    qrect r{};
    qor::TextLayout t{};
    // The order matters: a null box leaves field null, so the test stops before the box is used.
    // Fields that use an ellipsis keep their size.
    if (!field || object_attr_getlong(field, gensym("useellipsis")) ||
        jbox_getrect(box, which, &r) != QERR_NONE || !qor::box_text_layout(box, r.width, r.height, &t))
        return;
    // A wanted count of 0 is compared as one line here, but gets its own treatment below.
    const qlong n = wanted ? wanted : 1;
    // When the count already fits, is zero or exceeds 30, there is no search and the box can only
    // grow. A 100 by 20 box whose text takes 100 by 34 becomes 100 by 34.
    if (t.lines == 0 || t.lines == n || t.lines > 30) {
        if (t.width > r.width || t.height > r.height)
            set_size(box, which, std::max(t.width, r.width), std::max(t.height, r.height));
        return;
    }
    // Without a wanted count the box takes its one-line width only if that is below 1.2 times the
    // old width plus 100. A box 100 wide accepts anything under 220 and otherwise stays as it is.
    if (!wanted) {
        qor::TextLayout one{};
        if (qor::box_text_layout(box, kSingleLineWidth, r.height, &one) &&
            1.2 * r.width + 100 > one.width)
            set_size(box, which, one.width, r.height);
        return;
    }
    search_lines(box, which, r, t, n);
    tell(box, "textchanged");
}

void jbox_bfixwidth(jbox *b, symbol *, qlong argc, atom *argv) {
    object *box = b ? &b->b_ob : nullptr;
    if (!b || !b->b_textfield)
        return;
    object *view = nullptr;
    symbol *which = jbox_whichviewrect(argc, argv, &view);
    qrect r{};
    if (jbox_getrect(box, which, &r) != QERR_NONE)
        return;
    // A box that isn't in the presentation and has an empty rectangle there has no size to fit, so
    // it is left alone.
    if (which == gensym("presentation_rect") && !b->b_presentation &&
        (r.width <= 0 || r.height <= 0))
        return;
    const double most = view ? widest_in_view(box, view) : kWidestFixed;
    size_to_text(box, which, jbox_iowidth(box), most);
    tell(box, "textchanged");
}

qerr jbox_measuretext(object *box, symbol *which, qlong *lines, double *ratio) {
    qrect r{};
    qor::TextLayout t{};
    if (!box || jbox_getrect(box, which, &r) != QERR_NONE ||
        !qor::box_text_layout(box, r.width, r.height, &t))
        return QERR_GENERIC;
    if (lines)
        *lines = t.lines;
    // A text 150 wide in a box 200 wide gives 0.75. A box without width gives 0, which also avoids
    // the division.
    if (ratio)
        *ratio = r.width > 0 ? t.width / r.width : 0;
    return QERR_NONE;
}

void jbox_fontfixwidth(object *box, symbol *which, qlong lines, double ratio) {
    object *field = box ? rec(box)->b_textfield : nullptr;
    if (!field)
        return;
    // The line count is restored first, since that may change the width; the text is then measured
    // again in the new rectangle before the ratio is applied.
    jbox_reline(rec(box), which, lines);
    qrect r{};
    qor::TextLayout t{};
    if (jbox_getrect(box, which, &r) != QERR_NONE ||
        !qor::box_text_layout(box, r.width, r.height, &t))
        return;
    // Undoes the division in jbox_measuretext: text now 180 wide with a ratio of 0.75 gives a box
    // 240 wide. A ratio of 0 keeps the width.
    if (ratio != 0)
        r.width = std::ceil(t.width / ratio);
    if (editing(field))
        object_method(field, gensym("textchanged"));
    jbox_setrect(rec(box), which, r.x, r.y, r.width, r.height);
}

void jbox_prepareforfontchanges(object *box) {
    jbox *b = rec(box);
    static symbol *const measuretext = gensym("measuretext");
    method m = b && (b->b_boxstate & JBOX_STATE_READY) ? zgetfn(box, measuretext) : nullptr;
    if (!m)
        return;
    // Cleared memory matters: if a measurement fails, its line count and ratio stay 0, and
    // jbox_fontfixwidth then has no ratio to apply.
    auto *t = static_cast<TextMeasurements *>(sysmem_newptrclear(sizeof(TextMeasurements)));
    if (!t)
        return;
    m(box, gensym("patching_rect"), &t->patching_lines, &t->patching_ratio);
    if (b->b_presentation) {
        t->has_presentation = 1;
        m(box, gensym("presentation_rect"), &t->presentation_lines, &t->presentation_ratio);
    }
    // A second call before the update replaces the earlier measurements. The entry leaves the obex
    // before its memory is freed, so the obex never holds a dangling pointer.
    void *old = nullptr;
    if (object_obex_lookup(box, measurements_key(), &old) == QERR_NONE && old) {
        object_obex_chuck(box, measurements_key());
        sysmem_freeptr(old);
    }
    object_obex_storeflags(box, measurements_key(), static_cast<object *>(static_cast<void *>(t)),
                           0);
}

void jbox_updatesizeafterfontchanges(object *box) {
    void *stored = nullptr;
    if (!box || object_obex_lookup(box, measurements_key(), &stored) != QERR_NONE || !stored)
        return;
    // Taken out before use, so one measurement serves one update; from here this function owns the
    // memory and frees it even when the box has no "fontfixwidth" method.
    object_obex_chuck(box, measurements_key());
    auto *t = static_cast<TextMeasurements *>(stored);
    static symbol *const fontfixwidth = gensym("fontfixwidth");
    using FixWidth = void (*)(object *, symbol *, qlong, double);
    // The cast gives the call its real signature. The ratio is passed as a double by value, which
    // needs a matching prototype to arrive correctly.
    if (auto m = reinterpret_cast<FixWidth>(reinterpret_cast<void (*)()>(zgetfn(box, fontfixwidth)))) {
        m(box, gensym("patching_rect"), t->patching_lines, t->patching_ratio);
        if (t->has_presentation)
            m(box, gensym("presentation_rect"), t->presentation_lines, t->presentation_ratio);
    }
    sysmem_freeptr(t);
}

} // extern "C"
