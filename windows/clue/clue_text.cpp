/*
** windows/clue/clue_text.cpp
** What the clue window shows: the last headline and text written and
** their kind, kept while no window exists, and written into the window's
** two comment boxes when there is one.
*/
#include "windows/clue/clue_window.h"

#include "boxes/base/jbox_rects.h"
#include "boxes/text/textfield.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

char *s_jclue_lastheadline = nullptr;
char *s_jclue_lasttext = nullptr;
qlong s_jclue_isusertext = 0;

char *copy_of(const char *text) {
    const size_t size = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(sysmem_newptr(qlong(size)));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

// The copies exist before any write, so the window shows empty texts.
void make_copies() {
    if (!s_jclue_lastheadline)
        s_jclue_lastheadline = copy_of("");
    if (!s_jclue_lasttext)
        s_jclue_lasttext = copy_of("");
}

// A new copy unless the caller passes the stored one back.
void keep(char *&stored, const char *text) {
    if (text == stored)
        return;
    if (char *copy = copy_of(text)) {
        sysmem_freeptr(stored);
        stored = copy;
    }
}

// A long headline wraps: its box is as high as its lines, at least 18.
// The box's text field has just laid the text out for its new text, so
// asking it the height at the box's width costs nothing more.
double headline_height(object *box, double width) {
    auto *field = reinterpret_cast<t_textfield *>(jbox_get_textfield(box));
    double w = width, h = 18;
    if (field)
        textfield_getlayoutinfo(field, 1, &w, &h, nullptr, nullptr, nullptr);
    return std::max(18.0, std::ceil(h));
}

// A rectangle set only when it moves: each set redraws the box.
void place(object *box, object *view, const qrect &r) {
    qrect now{};
    if (jbox_get_rect_for_view(box, view, &now) == QERR_NONE && now.x == r.x && now.y == r.y &&
        now.width == r.width && now.height == r.height)
        return;
    jbox_set_rect_for_view(box, view, &r);
}

symbol *s_attr_modified, *s_headline, *s_text;

} // namespace

extern "C" {

void jclue_writetext(qlong kind, const char *headline, const char *text) {
    make_copies();
    keep(s_jclue_lastheadline, headline ? headline : "");
    keep(s_jclue_lasttext, text ? text : "");
    if (kind < 0)
        kind = s_jclue_isusertext;
    else
        s_jclue_isusertext = kind;
    t_jclue *x = qor::jclue_instance();
    if (!x)
        return;
    // A new background repaints the whole window: set only when the kind
    // changes (or the window is new, when both flags start at 0 and the
    // patcher was made with the system's background).
    if (x->c_patcher && (kind != 0) != (x->c_usertext != 0)) {
        jrgba background;
        qor::jclue_background(kind != 0, &background);
        jpatcher_set_bgcolor(x->c_patcher, &background);
    }
    x->c_usertext = kind != 0;
    if (x->c_headbox)
        jbox_settext(reinterpret_cast<jbox *>(x->c_headbox), s_jclue_lastheadline);
    if (x->c_textbox)
        jbox_settext(reinterpret_cast<jbox *>(x->c_textbox), s_jclue_lasttext);
    if (!s_attr_modified) {
        s_attr_modified = gensym("attr_modified");
        s_headline = gensym("headline");
        s_text = gensym("text");
    }
    object_notify(x, s_attr_modified, object_attr_get(x, s_headline));
    object_notify(x, s_attr_modified, object_attr_get(x, s_text));
    if (x->c_view)
        jclue_resizetext(x);
}

void jclue_writemessage(const char *classname, const char *item) {
    const char *headline = nullptr, *text = nullptr;
    jclue_getmessage(classname, item, &headline, &text);
    if (headline && text)
        jclue_writetext(0, headline, text);
}

void jclue_clear(void) { jclue_writetext(-1, "", ""); }

void jclue_resizetext(t_jclue *x) {
    qrect view{};
    if (!x || !x->c_view || !x->c_headbox || !x->c_textbox ||
        patcherview_get_rect(x->c_view, &view) != QERR_NONE)
        return;
    // A headline that has just fitted itself at the view's width keeps
    // that height (at least 18): setting 18 would only grow it back.
    qrect fitted{};
    const double height = jbox_get_rect_for_view(x->c_headbox, x->c_view, &fitted) == QERR_NONE &&
                                  fitted.x == 0 && fitted.y == 0 && fitted.width == view.width
                              ? std::max(18.0, fitted.height)
                              : headline_height(x->c_headbox, view.width);
    const qrect head = {0, 0, view.width, height};
    place(x->c_headbox, x->c_view, head);
    qrect grown = head;
    jbox_get_rect_for_view(x->c_headbox, x->c_view, &grown);
    place(x->c_textbox, x->c_view, {0, grown.y + grown.height + 2, view.width, view.height});
}

} // extern "C"

namespace qor {

// Showing writes the remembered texts again: passed back as the stored
// copies, they are kept, not copied.
void jclue_rewrite() {
    make_copies();
    jclue_writetext(s_jclue_isusertext, s_jclue_lastheadline, s_jclue_lasttext);
}

ClueText jclue_current() {
    make_copies();
    t_jclue *x = jclue_instance();
    return {s_jclue_lastheadline, s_jclue_lasttext, s_jclue_isusertext != 0,
            x && x->c_patcher && jpatcher_get_firstview(x->c_patcher)};
}

} // namespace qor
