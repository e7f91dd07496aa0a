/*
** boxes/text/textfield_fit.cpp
** The text field's box following its text: fitting a rectangle to the
** text, the step run after every text change (the box never narrower,
** wider only up to the visible edge of the view it is typed in), and what
** the patcher is told of the field's attribute changes.
*/
#include "boxes/text/textfield.h"

#include "patcher/notify/patcher_notify.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Resizes the box that owns a field to suit its text and passes news of changes on to the patcher
// and the owner. A text change enters at textfield_notifytextchanged, which drops the cached
// measurement, fits the box through fit_box and textfield_sizeboxtofittext, and only then sends
// the notices. An attribute change enters at textfield_notify, which does no fitting. The cast
// here needs the owner to be a jbox.
jbox *box_of(t_textfield *x) { return reinterpret_cast<jbox *>(x->owner); }

symbol *patching() { return gensym("patching_rect"); }
symbol *presentation() { return gensym("presentation_rect"); }

// Sends the owner a message it may not know; one it lacks is no fault.
void tell_owner(t_textfield *x, symbol *s) {
    if (method m = zgetfn(x->owner, s))
        m(x->owner);
}

// The attribute is looked for before it is read, so a view without "presentation" counts as not
// presenting.
bool view_in_presentation(object *view) {
    static symbol *const presentation_attr = gensym("presentation");
    return object_attr_get(view, presentation_attr) &&
           object_attr_getchar(view, presentation_attr);
}

double current_width(object *box, symbol *which) {
    qrect r{};
    return jbox_get_rect_for_sym(box, which, &r) == QERR_NONE ? r.width : 0;
}

// Step 4 of the text change: the box fitted, wider only while typing with
// both "autofixwidth" switches on.
void fit_box(t_textfield *x, object *patcher) {
    const bool growth = x->isediting && preferences_getchar("autofixwidth") && x->autofixwidth;
    // The view being typed in decides the limit; without one the patcher's first view stands in.
    object *view = x->editview ? x->editview : jpatcher_get_firstview(patcher);
    const double limit = view ? textfield_onscreenwidthlimit(x->owner, view) : TEXTFIELD_NOLIMIT;
    const bool presenting_view = view && view_in_presentation(view);
    // When the box may not grow, its current width is passed as both bounds, so the width stays
    // unless the field's minimum is larger and only the height follows the text. The growing limit
    // goes to the one rectangle the view shows: presentation here, patching below.
    if (box_of(x)->b_presentation) {
        const double w = current_width(x->owner, presentation());
        textfield_sizeboxtofittext(x, presentation(), w, growth && presenting_view ? limit : w);
    }
    const double w = current_width(x->owner, patching());
    textfield_sizeboxtofittext(x, patching(), w, growth && !presenting_view ? limit : w);
}

symbol *attribute_name(void *attr) {
    return attr ? static_cast<symbol *>(object_method(attr, gensym("getname"))) : nullptr;
}

bool named(symbol *s, std::initializer_list<const char *> names) {
    for (const char *n : names)
        if (s == gensym(n))
            return true;
    return false;
}

} // namespace

extern "C" {

qerr textfield_sizeboxtofittext(t_textfield *x, symbol *which, double least, double most) {
    qrect r{};
    if (!x || !x->owner || jbox_get_rect_for_sym(x->owner, which, &r) != QERR_NONE)
        return QERR_GENERIC;
    // The width goes in as the widest allowed and comes back as what the text needs, margins
    // included. With least 100 and most 300, text needing 180 gives a box 180 wide, while text
    // needing 60 is held at 100.
    double width = most, height = r.height, minwidth = 0, minheight = 0;
    textfield_getlayoutinfo(x, 1, &width, &height, nullptr, &minwidth, &minheight);
    const double measured = width;
    // An empty field starts from the box's present width instead of shrinking to the size of no
    // text.
    if (x->text[0])
        r.width = measured;
    if (std::max(minwidth, least) > r.width)
        r.width = std::max(minwidth, least);
    else if (r.width > most)
        r.width = most;
    // At a width other than the measured one the text may wrap differently, so the height is asked
    // for again at the width the box will have. In the case of 60 held at 100 this second pass
    // runs; for 180 it does not.
    if (r.width != measured) {
        width = r.width;
        height = r.height;
        textfield_getlayoutinfo(x, 1, &width, &height, nullptr, &minwidth, &minheight);
    }
    r.height = std::max(height, minheight);
    return jbox_set_rect_for_sym(x->owner, which, &r);
}

double textfield_onelinewidth(object *box) {
    auto *field = reinterpret_cast<t_textfield *>(box ? jbox_get_textfield(box) : nullptr);
    if (!field)
        return 0;
    // With no limit on the width, word wrap has no reason to break a line.
    double width = TEXTFIELD_NOLIMIT, height = 0;
    textfield_getlayoutinfo(field, 0, &width, &height, nullptr, nullptr, nullptr);
    return std::ceil(width);
}

double textfield_onscreenwidthlimit(object *box, object *view) {
    static symbol *const getvisible = gensym("getvisiblecanvasrect");
    method m = box && view ? zgetfn(view, getvisible) : nullptr;
    qrect visible{}, r{};
    if (!m)
        return TEXTFIELD_NOLIMIT;
    m(view, &visible);
    if (jbox_get_rect_for_view(box, view, &r) != QERR_NONE)
        return TEXTFIELD_NOLIMIT;
    // The room from the box's left edge to the visible right edge, less 5: a visible area from 0
    // to 800 and a box at 600 leave 195.
    return visible.x + visible.width - r.x - 5;
}

void textfield_notifytextchanged(t_textfield *x) {
    if (!x)
        return;
    // Done before the early returns, since a size measured for the old text is stale even in a
    // field that is not ready.
    textfield_invalidatecache(x);
    if (!x->ready || !x->owner || (box_of(x)->b_boxstate & JBOX_STATE_DEFERRED))
        return;
    static symbol *const textchanged = gensym("textchanged");
    object *patcher = box_of(x)->b_patcher;
    if (!patcher) {
        tell_owner(x, textchanged);
        return;
    }
    // The box is fitted before the patcher and the owner are told, so a listener that asks for the
    // rectangle gets the new one.
    if (x->editwhenunlocked)
        fit_box(x, patcher);
    jpatcher_boxnotify(patcher, x->owner, textchanged);
    tell_owner(x, textchanged);
}

void *textfield_notify(t_textfield *x, symbol *, symbol *msg, void *sender, void *data) {
    if (!x)
        return nullptr;
    // Until the field is ready, a notice of whatever kind does no more than drop the measurement.
    if (!x->ready) {
        textfield_invalidatecache(x);
        return nullptr;
    }
    if (sender != x || msg != gensym("attr_modified"))
        return nullptr;
    object *patcher = x->owner ? box_of(x)->b_patcher : nullptr;
    if (!patcher) {
        object_error(&x->ob, "textfield_notify: no patcher.");
        return nullptr;
    }
    symbol *name = attribute_name(data);
    if (!name)
        return nullptr;
    // These four change how the text is laid out, so the cached size goes too. The names in the
    // second list are only passed on to the patcher, and other names stop here.
    if (named(name, {"textmargins", "wordwrap", "useellipsis", "justification"}))
        textfield_invalidatecache(x);
    else if (!named(name, {"textcolor", "noactivate", "readonly", "autoscroll", "wantsreturn",
                           "wantstab", "underline", "editonclick"}))
        return nullptr;
    jpatcher_boxnotify(patcher, x->owner, name);
    return nullptr;
}

} // extern "C"
