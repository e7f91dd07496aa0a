/*
** browser/windows/browser_builder.cpp
** The builder of the file browser window and its commands. The window's
** patcher is generated, locked and shown in a "jpopupholder" view that
** follows the target view from its window's left edge; the window frees
** itself, and the builder keeps nothing but the one browser model.
*/
#include "browser/windows/browser_builder.h"

#include "browser/model/browser_model.h"
#include "browser/owners/category_registry.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/generated_patcher.h"
#include "patcherview/view/patcherview_commands.h"
#include "patcherview/view/view_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <mutex>

namespace {

// The categories a person opens from a toolbar or menu.
constexpr const char *kCommands[] = {"browser_objects", "browser_audio",   "browser_video",
                                     "browser_images",  "browser_snippet", "browser_plugin"};

// Used both for the fallback target rectangle and for the generated patcher's width, which does
// not follow the target.
constexpr double kWidth = 420;

symbol *sym(const char *text) { return gensym(text); }

// Falls back to "box" when there is no view, no patcher or an empty namespace. The owner lookup
// and the window's classnamespace both come through here, so they agree.
symbol *name_space_of(object *view) {
    object *p = view ? patcherview_get_patcher(view) : nullptr;
    symbol *ns = p ? object_attr_getsym(p, sym("classnamespace")) : nullptr;
    return ns && *ns->name ? ns : sym("box");
}

object *owner_for(object *view, symbol *category) { return categoryowner_lookup(category, name_space_of(view)); }

// Adds the class and a 10 by 10 rectangle at -100, -100 to the dictionary, which keeps a new box
// off the visible canvas until it is laid out. The dictionary is handed on to generated_box_new;
// neither this function nor its callers free it. The result can be null, so callers test it before
// use.
object *box(object *patcher, const char *qorclass, dictionary *d = nullptr) {
    if (!d)
        d = dictionary_new();
    dictionary_appendsym(d, sym("qorclass"), sym(qorclass));
    qor::generated_put_floats(d, "patching_rect", {-100, -100, 10, 10});
    return qor::generated_box_new(patcher, d);
}

object *caption(object *patcher, const char *colour) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("fontname"), sym(systemfontname()));
    dictionary_appendfloat(d, sym("fontsize"), 11);
    object *b = box(patcher, "comment", d);
    if (b)
        jcolor_linkcolor(b, sym(colour), sym("textcolor"));
    return b;
}

// The two view buttons, shown only for owners that name them.
void make_view_control(t_patcherbrowser *x) {
    symbol *first = nullptr, *second = nullptr;
    // The owner is asked for its two labels only if it has the method; leaving either one null
    // also means no buttons, and viewcontrolshown is not set.
    if (!x->owner || !zgetfn(x->owner, sym("viewcontrol")))
        return;
    object_method(x->owner, sym("viewcontrol"), &first, &second);
    if (!first || !second)
        return;
    // Any results class other than "photogrid" counts as the list view.
    const bool list = object_attr_getsym(x->owner, sym("results_classname")) != sym("photogrid");
    symbol *labels[2] = {first, second};
    const char *icons[2] = {"viewbygrid.svg", "viewbylist.svg"};
    for (int i = 0; i < 2; i++) {
        // Index 0 is the grid button and 1 the list button. With list true, i = 0 gives false ==
        // true, so it is inactive, and i = 1 gives true == true, so it is active; with a photogrid
        // the two swap. The icon's state below uses the same test.
        object *label = caption(x->patcher, (i == 1) == list ? "toolbar_active_unique" : "qorwindow_posttext");
        if (label)
            qor::browserwindow::tell_symbol(label, "set", gensym_tr(labels[i]->name));
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, sym("filename"), sym(icons[i]));
        object *icon = box(x->patcher, "svgcolor", d);
        if (icon)
            qor::browserwindow::tell_long(icon, "int", (i == 1) == list ? 1 : 0);
        // A separate click box reports to the browser window through its listener, so the label
        // and icon need no click handling of their own.
        object *click = box(x->patcher, "clickscreen");
        if (click)
            object_attr_setobj(jbox_get_object(click), sym("listener"), &x->ob);
        // Three slots per button, in the order label, icon, click: 0 to 2 for grid and 3 to 5 for
        // list. A slot is null when its box could not be made.
        x->viewcontrol[i * 3] = label;
        x->viewcontrol[i * 3 + 1] = icon;
        x->viewcontrol[i * 3 + 2] = click;
    }
    x->viewcontrolshown = 1;
}

// Where the window first stands: beside the command's toolbar button
// when it has one (the holder then keeps itself there), else at the
// target's top left corner; as high as the target's canvas.
void start_rect(t_patcherbrowser *x, double *sx, double *sy, double *h) {
    object *target = x->targetview;
    // These values stand in if the call leaves the rectangle untouched. A target no higher than
    // 200 also gets the 480 height.
    qrect r{0, 0, kWidth, 480};
    patcherview_get_rect(target, &r);
    *h = r.height > 200 ? r.height : 480;
    qrect button{};
    // A button width still at 0 after the call means the command has no toolbar button, or the
    // target has no such method, and the canvas corner is used instead.
    qlong bar = -1;
    if (zgetfn(target, sym("gettoolbaritemscreenboundsandbar")))
        object_method(target, sym("gettoolbaritemscreenboundsandbar"), x->category, &button, &bar);
    if (button.width > 0) {
        // For bars 2 and 3 the window goes to the right of the button: x 0 and width 30 give 33,
        // with y unchanged. For other bars it goes below: y 10 and height 24 give 37, with x
        // unchanged.
        const bool beside = bar == 2 || bar == 3;
        *sx = beside ? button.x + button.width + 3 : button.x;
        *sy = beside ? button.y : button.y + button.height + 3;
        return;
    }
    patcherview_canvas_to_screen(target, 0, 0, sx, sy);
}

object *holder_view(t_patcherbrowser *x) {
    dictionary *options = dictionary_sprintf(
        "@autodismiss 0 @followownerview 1 @borderthickness 1. @bordercolor 0.7 0.7 0.7 1.0 "
        "@bordercornersize 4. @candragbackground 0 @toolbaroffset 3 @positioninsidetoolbar 1 @drawarrow 1 "
        "@animationtime 0 @toolbarcmd %s",
        x->category->name);
    if (!options)
        return nullptr;
    atom owner;
    atom_setobj(&owner, x->targetview);
    // The flag keeps the dictionary from owning the target view, so freeing the options below
    // leaves that view alive.
    dictionary_appendatoms_flags(options, sym("ownerview"), 1, &owner, 1); // borrowed
    object *view = qor::generated_view_new(x->patcher, "jpopupholder", options, &x->ob);
    object_free(options);
    return view;
}

// The command's name doubles as the category, which is why the symbol is passed straight on to the
// toggle.
qlong command_run(void *v, symbol *s, void *, void *, void *) {
    browserbuilder_toggle(static_cast<object *>(v), s);
    return 1;
}

// A command is enabled only where its category has an owner in the view's namespace, the same test
// that browserbuilder_open makes first.
qlong command_enable(object *v, symbol *s) { return owner_for(v, s) ? 1 : 0; }

void slideout_free(object *view) {
    if (t_patcherbrowser *x = patcherbrowser_visiblefortarget(view))
        object_free(x);
}

void slideout_shrink(object *view) {
    if (t_patcherbrowser *x = patcherbrowser_visiblefortarget(view))
        object_method(x, sym("shrink"));
}

} // namespace

extern "C" {

// The "patcherview" class must exist before the first call: if it is not found the lambda returns
// normally, the once flag is spent, and later calls do not add the commands. The view hooks are
// set before that lookup, so they are in place either way.
void browserbuilder_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        patcherbrowser_initclass();
        qor::view_hooks().browser_slideout_free = slideout_free;
        qor::view_hooks().browser_slideout_shrink = slideout_shrink;
        qorclass *views = class_findbyname(sym("nobox"), sym("patcherview"));
        if (!views)
            return;
        for (const char *name : kCommands)
            patcherview_addcommand(views, qor::as_method(command_run), qor::as_method(command_enable), name, 1);
    });
}

// Made on first use and shared by all browser windows; if creation fails, the next call tries
// again.
object *browserbuilder_model(void) {
    static object *model = nullptr;
    if (!model)
        model = browsermodel_new();
    return model;
}

t_patcherbrowser *browserbuilder_open(object *view, symbol *category) {
    object *owner = view && category ? owner_for(view, category) : nullptr;
    if (!owner)
        return nullptr;
    t_patcherbrowser *x = patcherbrowser_new();
    if (!x)
        return nullptr;
    // These fields are filled before anything else is built because the helpers below read them:
    // start_rect uses the target and category, make_view_control the owner, and holder_view the
    // category's name.
    x->targetview = view;
    x->category = category;
    x->classnamespace = name_space_of(view);
    x->owner = owner;
    x->model = browserbuilder_model();
    double sx = 0, sy = 0, h = 480;
    start_rect(x, &sx, &sy, &h);
    // The title is quoted when needed because the text is parsed as attributes, and a translated
    // title with a space would otherwise split into several values.
    x->patcher = qor::generated_locked_patcher_new(dictionary_sprintf(
        "@defrect %.1f %.1f %.1f %.1f @title %s @presentation 0 @toolbarvisible 0 @noedit 1", sx, sy, kWidth, h,
        mayquote(gensym_tr("File Browser")->name)));
    if (!x->patcher) {
        object_free(x);
        return nullptr;
    }
    jcolor_linkcolor(x->patcher, sym("browser_background"), sym("locked_bgcolor"));
    object_attach_byptr_register(x, x->patcher, sym("nobox"));
    x->label = caption(x->patcher, "qorwindow_posttext");
    x->searchfield = box(x->patcher, "browsersearchfield");
    // The attachment is to the object inside the box, not to the box itself, so a missing box must
    // be skipped here.
    if (x->searchfield)
        object_attach_byptr_register(x, jbox_get_object(x->searchfield), sym("box"));
    x->details = box(x->patcher, "browserdetails");
    x->divider = box(x->patcher, "live.line");
    if (x->divider)
        jcolor_linkcolor(x->divider, sym("toolbar_disabled_active"), sym("linecolor"));
    make_view_control(x);
    patcherbrowser_readtabs(x);
    if (x->model)
        object_attach_byptr(x, x->model);
    x->view = holder_view(x);
    if (x->view) {
        object_attach_byptr_register(x, x->view, sym("nobox"));
        object_attr_setlong(x->view, sym("visible"), 1);
    }
    patcherbrowser_makeresultboxes(x);
    patcherbrowser_register(x);
    object_attach_byptr_register(x, view, sym("nobox"));
    object_method(x, sym("enableclickscreen"), reinterpret_cast<void *>(1));
    jmenu_command_setstate(category, 1);
    // Sent last, once the tabs, holder view and result boxes have been set up and the window is
    // registered.
    object_method(x, sym("initquery"));
    return x;
}

void browserbuilder_toggle(object *view, symbol *category) {
    if (t_patcherbrowser *open = patcherbrowser_visiblefortarget(view)) {
        // Compared before the free, since the open window's fields are gone afterwards. With
        // "browser_audio" open, asking for it again only closes it, while "browser_video" closes
        // it and opens the other. If the new category has no owner, the old window is still closed
        // and none replaces it.
        const bool same = open->category == category;
        object_free(open);
        if (same)
            return;
    }
    browserbuilder_open(view, category);
}

} // extern "C"
