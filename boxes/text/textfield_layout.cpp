/*
** boxes/text/textfield_layout.cpp
** The text field laid out for a view and painted into the view's drawing
** context: the owner's text (or the empty text) inside the box less the
** margins, in the owner's text colour or the theme's empty-text colour.
*/
#include "boxes/base/boxes_hooks.h"
#include "boxes/text/textfield.h"

#include "qor/attr.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

using TextForView = const char *(*)(object *, object *);
using DisplayColor = void (*)(object *, jrgba *);

// The owner's own "getptr_forview" when it has one, else the field's.
const char *text_for_view(t_textfield *x, object *view) {
    // The owner comes first, so it can show something other than the field's buffer. The fallback
    // has a side effect: textfield_getptr_forview drops the cached measurement when it hands out
    // the buffer.
    static symbol *const forview = gensym("getptr_forview");
    method m = x->owner ? zgetfn(x->owner, forview) : nullptr;
    const char *text = m ? reinterpret_cast<TextForView>(reinterpret_cast<void (*)()>(m))(x->owner,
                                                                                          view)
                         : textfield_getptr_forview(x, view);
    // Null becomes an empty string, so callers can look at text[0] without a test.
    return text ? text : "";
}

bool owner_rect(t_textfield *x, object *view, qrect *r) {
    // A box in presentation is asked for its rectangle in this view; other boxes use the patching
    // rectangle whatever the view.
    const auto *b = reinterpret_cast<jbox *>(x->owner);
    const qerr e = b->b_presentation ? jbox_get_rect_for_view(x->owner, view, r)
                                     : jbox_get_patching_rect(x->owner, r);
    return e == QERR_NONE;
}

t_jgraphics_textlayout_flags layout_flags(const t_textfield *x) {
    // Ellipsis wins over word wrap when both are on. Wrapping is the case with no flag set.
    if (x->useellipsis)
        return JGRAPHICS_TEXTLAYOUT_USEELLIPSIS;
    return x->wordwrap ? t_jgraphics_textlayout_flags(0) : JGRAPHICS_TEXTLAYOUT_NOWRAP;
}

void text_colour(t_textfield *x, bool empty, jrgba *c) {
    // An empty field takes the theme's colour without asking the owner. Otherwise the owner's
    // method goes before its "textcolor" attribute, so a box can display a colour other than the
    // one it stores.
    if (empty) {
        jcolor_getcolor(gensym("toolbar_searchbar_emptytext"), c, nullptr);
        return;
    }
    static symbol *const display = gensym("gettextdisplaycolor");
    if (method m = zgetfn(x->owner, display)) {
        reinterpret_cast<DisplayColor>(reinterpret_cast<void (*)()>(m))(x->owner, c);
        return;
    }
    object_attr_getjrgba(x->owner, gensym("textcolor"), c);
}

} // namespace

extern "C" {

// On success the caller owns the layout and must destroy it, as textfield_paint does; on failure
// the caller's pointer is left as it was.
qerr textfield_newtextlayout(t_textfield *x, object *view, t_jtextlayout **layout) {
    if (!x || !layout || !x->owner)
        return QERR_GENERIC;
    const char *text = text_for_view(x, view);
    if (!text[0])
        text = x->emptytext ? x->emptytext->name : "";
    t_jtextlayout *l = jtextlayout_withbgcolor(nullptr, nullptr);
    t_jfont *font = textfield_createfont(x);
    qrect r{};
    if (!l || !font || !owner_rect(x, view, &r)) {
        jtextlayout_destroy(l);
        jfont_destroy(font);
        return QERR_GENERIC;
    }
    // The margins run left, top, right, bottom: a box of 100 by 20 with margins 3, 2, 3, 2 gives
    // the layout 94 by 16.
    const double *m = x->textmargins;
    jtextlayout_set(l, text, font, 0, 0, r.width - m[0] - m[2], r.height - m[1] - m[3],
                    t_jgraphics_text_justification(x->justification), layout_flags(x));
    jfont_destroy(font);
    *layout = l;
    return QERR_NONE;
}

void textfield_paint(t_textfield *x, object *view) {
    auto context = qor::boxes_hooks().view_jgraphics;
    // The view in which the field is being edited is passed over, and without a hook there is no
    // context to draw into.
    t_jgraphics *g = x && view && view != x->editview && context ? context(view) : nullptr;
    if (!g)
        return;
    t_jtextlayout *layout = nullptr;
    if (textfield_newtextlayout(x, view, &layout) != QERR_NONE)
        return;
    jrgba colour{0, 0, 0, 1};
    // Judged by the field's own text and not by what the layout holds, so the empty text shown in
    // its place still gets the theme's colour.
    text_colour(x, !text_for_view(x, view)[0], &colour);
    jtextlayout_settextcolor(layout, &colour);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
}

} // extern "C"
