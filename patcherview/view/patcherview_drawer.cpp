/*
** patcherview/view/patcherview_drawer.cpp
** A view's side drawer: opening it with another view, putting that view
** away, toggling a sidebar tab, closing it, its width, and the
** "patcherdraweropen" attribute its clients hear about. The drawer itself
** belongs to the window frame, reached through the view hooks.
*/
#include "patcherview/view/patcherview_object.h"

#include "patcherview/view/patcherview_commands.h"
#include "patcherview/view/view_hooks.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstddef>

namespace {

symbol *sym(const char *name) { return gensym(name); }

// Reads the "activeview" attribute from the controller on each call, so the answer follows
// whatever view was last stored there. It is null without a controller, and callers must allow for
// that.
object *controller_view(patcherview *x) {
    return x->v_drawercontroller
               ? static_cast<object *>(object_attr_getobj(x->v_drawercontroller, sym("activeview")))
               : nullptr;
}

// The class name is compared by pointer, which works because gensym gives one symbol per name.
// This test has to pass before an object is cast to patcherview.
bool is_view(object *o) { return o && object_classname(o) == sym("patcherview"); }

// Does nothing for null, for an object of another class or for a view already hidden, so callers
// can pass the controller's view unchecked.
void put_away(object *view) {
    if (!is_view(view))
        return;
    auto *v = reinterpret_cast<patcherview *>(view);
    if (!v->v_visible)
        return;
    // The view gives up its active state while it is still visible, and is hidden after that.
    patcherview_activate(v, 0);
    patcherview_invis(v);
}

// The drawer's view shows in the window of the view that holds it, and
// hears that window go: the holder's view may free it first.
void show_in_window_of(patcherview *t, patcherview *x) {
    // When both views already share the window, the attachment is left alone. Otherwise the old
    // window is detached before v_window is overwritten, since that field is the only record here
    // of what to detach from.
    if (t->v_window != x->v_window) {
        if (t->v_window)
            object_detach_byptr(t, t->v_window);
        t->v_window = x->v_window;
        if (t->v_window)
            object_attach_byptr_register(t, t->v_window, sym("nobox"));
    }
    // Cleared even when the window did not change, because the window belongs to the holder and t
    // only borrows it.
    t->v_windowowned = 0;
}

// The attribute has no setter and its value is computed by get_draweropen, so clients hear of a
// change only through this call. Make it after the frame has changed, or a client that reads the
// value back gets the old state.
void notify_draweropen(patcherview *x) {
    if (object *attr = static_cast<object *>(object_attr_get(x, sym("patcherdraweropen"))))
        object_notify(x, sym("attr_modified"), attr);
}


void open_first_tab(patcherview *x) {
    auto open = qor::view_hooks().drawercontroller_open_default;
    if (open && x->v_drawercontroller)
        open(x->v_drawercontroller, object_attr_getlong(x->v_patcher, sym("ishelpfile")) != 0);
}

// A null view means the controller's active view. If that leaves no patcherview to show, the
// controller opens its default tab instead and the rest is skipped.
void *opendrawerwithpatcherview(patcherview *x, object *view) {
    qor::ViewHooks &h = qor::view_hooks();
    if (!x->v_frame || !h.frame_open_drawer)
        return nullptr;
    object *active = controller_view(x);
    object *target = view ? view : active;
    if (!is_view(target)) {
        open_first_tab(x);
        return nullptr;
    }
    // The view being replaced is hidden first. Reopening the drawer with the view it already has
    // skips this, so that view is not hidden and shown again.
    if (active && active != target)
        put_away(active);
    auto *t = reinterpret_cast<patcherview *>(target);
    // A frame is made only for a view that has none, so one shown before keeps its own.
    if (!t->v_frame && h.frame_new)
        t->v_frame = h.frame_new(target);
    show_in_window_of(t, x);
    patcherview_dovisible(t, 0);
    // The method answers through the pointer, so content starts as null and is never read
    // uninitialised.
    juce::Component *content = nullptr;
    object_method(target, sym("getcomponent"), &content);
    h.frame_open_drawer(x->v_frame, content);
    // Later calls find the view to put away through this attribute, so it must name the view now
    // in the drawer.
    if (x->v_drawercontroller)
        object_attr_setobj(x->v_drawercontroller, sym("activeview"), target);
    notify_draweropen(x);
    object_notify(target, sym("indrawer"), x->v_patcher);
    return nullptr;
}

// The console tab, opened and never toggled shut: an object showing its
// output asks for it. Answers the console's patcher, whose owner filters.
void *keepopenqorsidebar(patcherview *x) {
    patcherview *root = qor::patcherview_rootview(x);
    // The final 1 is the force flag: the opener runs even when this tab is already showing, and
    // the closing branch is never reached.
    patcherview_togglesidebar(&root->v_ob, qor::view_hooks().drawercontroller_qorwindow, nullptr,
                              sym(str_tr("Qor")), 1);
    // Read after the toggle, which may have changed the active view.
    object *shown = controller_view(root);
    return is_view(shown) ? reinterpret_cast<patcherview *>(shown)->v_patcher : nullptr;
}

// A tool window's view shown in the drawer of the document window, as
// the "Snapshots" tab.
void *setdocwindowview(patcherview *x, object *view) {
    patcherview *root = qor::patcherview_rootview(x);
    opendrawerwithpatcherview(root, view);
    // The tab name is set only for a real view. With anything else the call above fell back to the
    // active view or the default tab, which must not be labelled "Snapshots".
    if (root->v_drawercontroller && is_view(view))
        object_attr_setsym(root->v_drawercontroller, sym("activeviewname"), gensym_tr("Snapshots"));
    return nullptr;
}

// Hides the view but leaves the drawer itself open, so no "patcherdraweropen" notice is sent.
void *deactivatedrawerview(patcherview *x) {
    put_away(controller_view(x));
    return nullptr;
}

// Gives the width both through out, which may be null, and as the return value. It is 0 without a
// frame or a width hook.
void *getdrawerwidth(patcherview *x, qlong *out) {
    auto width = qor::view_hooks().frame_drawer_width;
    const qlong w = x->v_frame && width ? width(x->v_frame) : 0;
    if (out)
        *out = w;
    return reinterpret_cast<void *>(w);
}

// A window without a grow box cannot widen into a drawer of its own
// width: the drawer gets the room left on the display beside the view.
qerr get_drawerwidth(patcherview *x, object *, qlong *argc, atom **argv) {
    qlong width = x->v_drawerwidth;
    // The attribute's existence is tested first, so a window without "hasgrow" keeps the stored
    // width.
    if (x->v_window && object_attr_get(x->v_window, sym("hasgrow")) &&
        !object_attr_getlong(x->v_window, sym("hasgrow"))) {
        qrect r = {};
        qor::patcherview_getrect(x, &r);
        qpt corner = {r.x + r.width, r.y};
        qrect display = {};
        jmonitor_getdisplayrect_forpoint(&corner, 0, &display);
        // With a display from 0 to 1440 and the view's right edge at 1000, the width is 1440 -
        // 1040 = 400. With the edge at 1420 the result would be -20 and becomes 0. Adding
        // display.x keeps this right on a display that does not start at 0.
        width = std::max<qlong>(0, qlong(display.x + display.width - (corner.x + 40)));
    }
    return qor::attr_answer_long(argc, argv, width);
}

qerr get_draweropen(patcherview *x, object *, qlong *argc, atom **argv) {
    auto open = qor::view_hooks().frame_drawer_is_open;
    return qor::attr_answer_long(argc, argv, x->v_frame && open && open(x->v_frame) ? 1 : 0);
}

} // namespace

extern "C" {

void patcherview_closepatcherdrawer(object *view) {
    qor::ViewHooks &h = qor::view_hooks();
    auto *x = reinterpret_cast<patcherview *>(view);
    if (!x || !x->v_frame)
        return;
    // The view to activate at the end is the frame's current tab, or x itself when the frame names
    // none. It is fetched before the drawer closes.
    object *tab = &x->v_ob;
    if (h.frame_current_tab_view)
        if (object *current = h.frame_current_tab_view(x->v_frame))
            tab = current;
    if (h.frame_close_drawer)
        h.frame_close_drawer(x->v_frame);
    object *active = controller_view(x);
    // The drawer's view is put away unless it is also the tab view, which is about to be
    // activated.
    if (active && active != tab)
        put_away(active);
    if (is_view(tab))
        patcherview_activate(reinterpret_cast<patcherview *>(tab), 1);
    notify_draweropen(x);
}

void patcherview_togglesidebar(object *view, void (*function)(object *, void *), void *argument,
                               symbol *tabname, qlong force) {
    if (!view || !is_view(view))
        return;
    patcherview *root = qor::patcherview_rootview(reinterpret_cast<patcherview *>(view));
    object *controller = root->v_drawercontroller;
    symbol *current = controller ? object_attr_getsym(controller, sym("activeviewname")) : nullptr;
    auto open = qor::view_hooks().frame_drawer_is_open;
    const bool closed = !root->v_frame || !open || !open(root->v_frame);
    // The drawer closes only if it is open, shows this very tab and force is 0. If "Search" is
    // showing, asking for "Search" closes it, while asking for "Reference" calls the opener. The
    // opener may receive a null controller.
    if (tabname != current || force || closed) {
        if (function)
            function(controller, argument);
        return;
    }
    patcherview_closepatcherdrawer(&root->v_ob);
}

} // extern "C"

namespace qor {

void patcherview_drawer_initclass(qorclass *c) {
    class_addmethod(c, as_method(opendrawerwithpatcherview), "opendrawerwithpatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(deactivatedrawerview), "deactivatedrawerview", ATOM_CANT, 0);
    class_addmethod(c, as_method(setdocwindowview), "setdocwindowview", ATOM_CANT, 0);
    class_addmethod(c, as_method(keepopenqorsidebar), "keepopenqorsidebar", ATOM_CANT, 0);
    class_addmethod(c, as_method(getdrawerwidth), "getdrawerwidth", ATOM_CANT, 0);
    // Reads go through get_drawerwidth, so the value a client sees can differ from the one held in
    // v_drawerwidth.
    class_addattr(c, attr_offset_new(sym("drawerwidth"), sym("long"), 0, as_method(get_drawerwidth),
                                     nullptr, offsetof(patcherview, v_drawerwidth)));
    const qlong hidden = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    class_addattr(c, attribute_new(sym("patcherdraweropen"), sym("char"), hidden,
                                   as_method(get_draweropen), nullptr));
}

} // namespace qor
