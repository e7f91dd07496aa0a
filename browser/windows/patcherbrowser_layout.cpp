/*
** browser/windows/patcherbrowser_layout.cpp
** Where the window's boxes stand for its view's size, and the result
** boxes made again for the owner's view class: the window is bound to
** "__patcherbrowser__" just before each is made, so it becomes their
** controller.
*/
#include "browser/windows/patcherbrowser.h"

#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/colors.h"
#include "qor/geometry.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"

namespace {

// Creates the result boxes and positions every box in the window from the width and height it is
// given. patcherbrowser_makeresultboxes reads the owner's attributes, builds the results box and
// perhaps the filter tabs, then ends in patcherbrowser_layout with the view's size. The layout
// works down from the top, and an owner can take over the option row or the tab column through
// methods looked up by name.
symbol *sym(const char *text) { return gensym(text); }

// A null box is skipped, so the layout can run with any of its boxes absent.
void place(object *box, double x, double y, double w, double h) {
    if (box)
        object_attr_set_xywh(box, sym("patching_rect"), x, y, w, h);
}

using layout_fn = void (*)(object *owner, object *window, object *patcher, object *view, qrect *area);

// Null without an owner or when the owner lacks the method, so callers test the result to choose
// between their own layout and the owner's.
layout_fn owner_layout(object *owner, const char *name) {
    method m = owner ? zgetfn(owner, sym(name)) : nullptr;
    return m ? reinterpret_cast<layout_fn>(reinterpret_cast<void (*)()>(m)) : nullptr;
}

// A missing or empty results_classname falls back to "results", the class that gets a filter-tab
// column.
symbol *results_class(object *owner) {
    symbol *s = owner ? object_attr_getsym(owner, sym("results_classname")) : nullptr;
    return s && *s->name ? s : sym("results");
}

object *make_box(t_patcherbrowser *x, const std::string &text) {
    sym("__patcherbrowser__")->thing = &x->ob;
    return newobject_sprintf(x->patcher, "%s", text.c_str());
}

} // namespace

extern "C" {

void patcherbrowser_makeresultboxes(t_patcherbrowser *x) {
    if (!x->patcher)
        return;
    symbol *classname = results_class(x->owner);
    symbol *kind = x->owner ? object_attr_getsym(x->owner, sym("kind")) : nullptr;
    const qlong multiselect = x->owner ? object_attr_getlong(x->owner, sym("multiselect")) : 0;
    jrgba bg{1, 1, 1, 1};
    jcolor_getcolor(sym("browser_background"), &bg, nullptr);
    x->results = make_box(
        x, qor::browserwindow::resultsbox_text(classname, kind, systemfontname(), multiselect, bg));
    if (x->results) {
        object *o = jbox_get_object(x->results);
        if (x->owner && zgetfn(x->owner, sym("results_customize")))
            object_method(x->owner, sym("results_customize"), x->results);
        object_attach_byptr_register(x, o, sym("box"));
    }
    // Cleared first so that it stays null when no list is made here; patcherbrowser_layout then
    // tries the owner's filtertab_layout.
    x->filtertabs = nullptr;
    if (classname == sym("results") && !owner_layout(x->owner, "filtertab_layout"))
        x->filtertabs = make_box(x, qor::browserwindow::filtertabs_text(systemfontname()));
    // A list counts its rows when refreshed: a tab is selected only then.
    if (x->filtertabs)
        object_method(jbox_get_object(x->filtertabs), sym("refresh"));
    // Stands in for the size when there is no view yet.
    qrect r{0, 0, 300, 400};
    if (x->view)
        patcherview_get_rect(x->view, &r);
    patcherbrowser_layout(x, r.width, r.height);
}

void patcherbrowser_layout(t_patcherbrowser *x, double w, double h) {
    const qlong d = x->owner ? object_attr_getlong(x->owner, sym("detailsheight")) : 0;
    const double top = x->viewcontrolshown ? 54 : 30;
    double t = top + 1;
    if (layout_fn option = owner_layout(x->owner, "option_layout")) {
        qrect area{0, top, 240, 28};
        option(x->owner, &x->ob, x->patcher, x->view, &area);
        // The owner may move area.y; left at 30, the content below starts at 59.
        t = area.y + 29;
    }
    if (x->label) {
        symbol *label = x->owner ? object_attr_getsym(x->owner, sym("label")) : nullptr;
        if (label)
            qor::browserwindow::tell_symbol(x->label, "set", label);
        place(x->label, 5, 3, 70, 20);
    }
    place(x->searchfield, 94, 3, w - 97, 22);
    // With h 400, d 100 and t 31, height is 259: results end at 290, the divider is at 299 and the
    // details fill 300 to 400.
    const double height = h - (d ? double(d) + 10 : 0) - t;
    if (x->filtertabs) {
        place(x->filtertabs, 5, t, 115, height);
    } else if (layout_fn tabs = owner_layout(x->owner, "filtertab_layout")) {
        qrect area{5, t, 115, height};
        tabs(x->owner, &x->ob, x->patcher, x->view, &area);
    }
    if (x->results) {
        if (object_classname(jbox_get_object(x->results)) == sym("results"))
            place(x->results, 120, t, w - 120, height);
        else
            place(x->results, 0, t, w, height);
    }
    if (d) {
        place(x->details, 5, h - double(d), w - 10, double(d));
        place(x->divider, 5, h - double(d) - 1, w - 10, 1);
    } else {
        // With no details height, both boxes are parked outside the visible area rather than
        // removed.
        place(x->details, -100, -100, 10, 10);
        place(x->divider, -100, -100, 1, 1);
    }
    if (x->viewcontrolshown) {
        // The list half repeats the grid half 120 further right, and each click box covers its
        // icon and label. The row ends at 55, where t starts when top is 54.
        object **vc = x->viewcontrol;
        place(vc[0], 22, 31, 98, 24);
        place(vc[3], 142, 31, 98, 24);
        place(vc[1], 7, 36, 12, 12);
        place(vc[4], 127, 36, 12, 12);
        place(vc[2], 0, 31, 120, 24);
        place(vc[5], 120, 31, 120, 24);
    }
}

} // extern "C"
