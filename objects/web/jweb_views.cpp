/*
** objects/web/jweb_views.cpp
** A web-view box in its patcher views: one page component a view, shown
** only while the view's top view is locked; the grey placeholder painted
** otherwise; the notices it hears; autosize to the visible canvas.
*/
#include "objects/web/jweb_record.h"
#include "objects/web/my_web_component.h"
#include "objects/web/qor_web.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <algorithm>
#include <new>

namespace {

using qor::as_method;

// Shows a web-view box's page in each patcher view that displays the box, or paints a grey
// placeholder there. A new view gets a component, which goes both to the view, its owner, and to
// the box's components list, which only borrows it. Visibility then follows the top view's lock
// and the box's hidden attribute, through the vis and invis messages, painting and notices.
// Painting also compares url with shown_url to decide whether a reappearing page must navigate.
// Autosize keeps the margins measured earlier whenever the lock or the visible canvas changes.
symbol *sym(const char *s) { return gensym(s); }

// False for a null view or one without a top view, so an uncertain state gives the placeholder.
bool top_locked(object *view) {
    object *top = view ? patcherview_get_topview(view) : nullptr;
    return top && patcherview_get_locked(top);
}

// The view answers through the pointer; c starts null so that a view which writes nothing reads as
// having no component.
juce::Component *contained(Jweb *x, object *view) {
    juce::Component *c = nullptr;
    object_method(view, sym("getcontainedcomponent"), x, &c);
    return c;
}

void jweb_newpatcherview(Jweb *x, object *view);

// A hidden box keeps its page out of sight until it is shown (the search
// panel's page waits so until it has loaded).
bool shows_page(Jweb *x, object *view) { return top_locked(view) && !object_attr_getlong(x, sym("hidden")); }

// Also called directly at the end of jweb_newpatcherview, so a new view passes through the same
// steps as one shown again.
void jweb_vis(Jweb *x, object *view) {
    if (juce::Component *c = contained(x, view))
        c->setVisible(shows_page(x, view));
    if (x->pending_url) {
        atom a;
        atom_setsym(&a, x->pending_url);
        // Cleared before the read is scheduled, so a second view becoming visible does not
        // schedule the same URL again.
        x->pending_url = nullptr;
        schedule_defer(x, jweb_read_later, 500, sym("read"), 1, &a);
    }
    if (x->enablefind) {
        object_attr_setobj(view, sym("findmaster"), x);
        // Remembered so that jweb_freepatcherview can drop the pointer when this view goes.
        x->find_view = view;
    }
}

// The order matters: the view must hold the component before jweb_vis asks for it through
// contained(). If the allocation fails, the box has no component in this view and jweb_paint falls
// back to the placeholder.
void jweb_newpatcherview(Jweb *x, object *view) {
    juce::Component *canvas = nullptr;
    object_method(view, sym("getcomponent"), &canvas);
    auto *c = new (std::nothrow) MyWebComponent(&x->b.b_ob, view, canvas);
    if (!c)
        return;
    object_method(view, sym("setcontainedcomponent"), x, c);
    x->components->push_back(c);
    // A port set before this view existed (in the box's text, or by the
    // owner early) is the page's too.
    if (x->port && c->web())
        c->web()->setPort(int(x->port));
    c->setVisible(shows_page(x, view));
    jweb_apply_autosize(x, c);
    jweb_vis(x, view);
}

// Hides the component without removing it, so its page keeps running for the next jweb_vis.
void jweb_invis(Jweb *x, object *view) {
    if (juce::Component *c = contained(x, view))
        c->setVisible(false);
}

// Takes the view's component out of the list without deleting it, since the view owns it. Left in
// the list, it would be a dangling pointer for each loop over components.
void jweb_freepatcherview(Jweb *x, object *view) {
    auto &list = *x->components;
    list.erase(std::remove_if(list.begin(), list.end(), [&](MyWebComponent *c) { return c->view() == view; }),
               list.end());
    if (x->find_view == view)
        x->find_view = nullptr;
}

void draw_centred(t_jgraphics *g, t_jfont *font, const char *text, double y, double width, double height) {
    t_jtextlayout *layout = jtextlayout_create();
    if (!layout)
        return;
    const jrgba black = {0, 0, 0, 1};
    jtextlayout_set(layout, text, font, 0, y, width, height, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED,
                    t_jgraphics_textlayout_flags(3));
    jtextlayout_settextcolor(layout, &black);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
}

// Url and title must be non-null symbols here, though their names may be empty: an empty URL shows
// as "jweb". The fill is inset by one unit, so a 200 by 100 box gets a 198 by 98 rectangle.
void paint_placeholder(Jweb *x, t_jgraphics *g, const qrect &r) {
    const jrgba grey = {0.8666667, 0.8666667, 0.8666667, 1};
    jgraphics_set_source_jrgba(g, &grey);
    jgraphics_rectangle(g, 1, 1, r.width - 2, r.height - 2);
    jgraphics_fill(g);
    t_jfont *font = jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 10);
    if (!font)
        return;
    draw_centred(g, font, *x->url->name ? x->url->name : "jweb", 10, r.width, 20);
    draw_centred(g, font, x->title->name, 20, r.width, 30);
    jfont_destroy(font);
}

// Shows the page only with a locked top view, a component and a running helper. A page already
// visible is left alone, so ordinary repaints do not reload it.
void jweb_paint(Jweb *x, object *view) {
    MyWebComponent *c = jweb_component_for(x, view);
    const bool page = c && c->web() && c->web()->running();
    if (top_locked(view) && page) {
        if (object_attr_getlong(x, sym("hidden")) || c->isVisible())
            return;
        c->setVisible(true);
        // Symbols from gensym are unique for each text, so comparing pointers compares the URLs.
        if (x->url != x->shown_url) {
            c->navigate(x->url->name);
            x->shown_url = x->url;
        }
        c->reload();
        return;
    }
    // An opaque component would cover the placeholder, so it has to go first.
    if (c && c->isVisible())
        c->setVisible(false);
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r = {};
    if (g && jbox_get_rect_for_view(&x->b.b_ob, view, &r) == QERR_NONE)
        paint_placeholder(x, g, r);
}

// Null without an attribute, which matches none of the names jweb_notify tests.
symbol *attribute_name(void *attr) {
    return attr ? static_cast<symbol *>(object_method(attr, sym("getname"))) : nullptr;
}

// Reacts to the box's own hidden attribute and to a view's lock and visible canvas, then passes
// every notice on to jbox_notify. Only hiding is done at once; showing again is left to painting.
void *jweb_notify(Jweb *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == sym("attr_modified")) {
        symbol *name = attribute_name(data);
        if (sender == x && name == sym("hidden")) {
            if (object_attr_getlong(x, sym("hidden")) && !x->components->empty()) {
                x->action = JWEB_HIDE;
                for (MyWebComponent *c : *x->components)
                    c->setVisible(false);
                x->action = JWEB_NONE;
            }
        } else if (sender != x && name == sym("locked")) {
            for (MyWebComponent *c : *x->components)
                jweb_apply_autosize(x, c);
            // The redraw lets jweb_paint swap page and placeholder for the new lock state.
            jbox_redraw(&x->b);
        } else if (sender != x && name == sym("visiblecanvasrect") &&
                   patcherview_get_locked(static_cast<object *>(sender))) {
            for (MyWebComponent *c : *x->components)
                jweb_apply_autosize(x, c);
        }
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

qrect visible_rect(object *view) {
    qrect r = {};
    object_method(view, sym("getvisiblecanvasrect"), &r);
    return r;
}

} // namespace

// Null when the view has no component, as after jweb_freepatcherview.
MyWebComponent *jweb_component_for(Jweb *x, object *view) {
    for (MyWebComponent *c : *x->components)
        if (c->view() == view)
            return c;
    return nullptr;
}

// Loads the URL in every view's page and records it as shown, so that painting does not navigate
// there again. It leaves x->url alone.
void jweb_components_navigate(Jweb *x, symbol *url) {
    x->action = JWEB_NAVIGATE;
    for (MyWebComponent *c : *x->components)
        c->navigate(url->name);
    x->shown_url = url;
    x->action = JWEB_NONE;
}

// When the box's rectangle cannot be read, the margins keep their earlier values.
void jweb_measure_margins(Jweb *x, MyWebComponent *c) {
    const qrect visible = visible_rect(c->view());
    qrect box = {};
    if (jbox_get_rect_for_view(&x->b.b_ob, c->view(), &box) != QERR_NONE)
        return;
    x->margin_x = visible.width - (box.x + box.width);
    x->margin_y = visible.height - (box.y + box.height);
}

void jweb_apply_autosize(Jweb *x, MyWebComponent *c) {
    if (!x->autosize || !c)
        return;
    const qrect visible = visible_rect(c->view());
    qrect box = {};
    if (jbox_get_rect_for_view(&x->b.b_ob, c->view(), &box) != QERR_NONE)
        return;
    // The box keeps its position and stretches to the measured margin, but not below 80 by 60.
    // With visible.x 0, visible width 800, box.x 100 and margin_x 20, the width becomes 800 - 100
    // - 20 = 680.
    box.width = std::max(80.0, visible.width - (box.x - visible.x) - x->margin_x);
    box.height = std::max(60.0, visible.height - (box.y - visible.y) - x->margin_y);
    jbox_set_rect_for_view(&x->b.b_ob, c->view(), &box);
}

void jweb_views_setup(qorclass *c) {
    class_addmethod(c, as_method(jweb_newpatcherview), "newpatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(jweb_freepatcherview), "freepatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(jweb_vis), "patcherview_vis", ATOM_CANT, 0);
    class_addmethod(c, as_method(jweb_invis), "patcherview_invis", ATOM_CANT, 0);
    class_addmethod(c, as_method(jweb_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, as_method(jweb_notify), "notify", ATOM_CANT, 0);
}
