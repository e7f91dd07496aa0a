/*
** patcherview/view/patcherview_visibility.cpp
** Showing, hiding, closing and activating a view. The patcher counts
** its shown views (a box's redraw request from any thread reads the
** count), so each transition counts exactly once; a hidden window keeps
** its place; closing a view frees its patcher only when nothing else
** holds the patcher.
*/
#include "patcherview/view/patcherview_object.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/view_hooks.h"

#include "core/classes/class_record.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/naming/patcher_naming.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/recovery/patcher_recovery.h"
#include "runtime/workspace/workspace.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/sysprocess.h"

namespace {

symbol *sym(const char *name) { return gensym(name); }

void each_box(patcherview *x, symbol *message) {
    if (!x->v_patcher)
        return;
    for (object *box = jpatcher_get_firstobject(x->v_patcher); box; box = jbox_get_nextobject(box))
        if (my_object_getmethod(box, message))
            object_method(box, message, x);
}

void notify_visible(patcherview *x) {
    if (object *attr = static_cast<object *>(object_attr_get(x, sym("visible"))))
        object_notify(x, sym("attr_modified"), attr);
}

qlong patcher_long(patcherview *x, const char *name) {
    return x->v_patcher ? object_attr_getlong(x->v_patcher, sym(name)) : 0;
}

// The patcher's "defaultfocusbox" would name the box whose component
// takes the focus; box components come with the canvas, so until then
// the canvas is the candidate.
void take_focus(patcherview *x) {
    juce::Component *given = nullptr;
    object_method(x->v_window, sym("getdefaultfocuscomponent"), &given);
    if (given || !object_method(x->v_window, sym("focusonvis")))
        return;
    juce::Component *candidate = x->v_component;
    if (candidate && candidate->isShowing())
        candidate->grabKeyboardFocus();
}

bool has_window_of_class(patcherview *x, const char *name) {
    return x->v_window && object_classname(x->v_window) == sym(name);
}

// Only a component on the desktop has a place on the screen to keep.
void hide_window(patcherview *x) {
    juce::Component *top = x->v_component ? x->v_component->getTopLevelComponent() : nullptr;
    if (top && !top->isOnDesktop())
        top = nullptr;
    juce::Rectangle<int> place = top ? top->getScreenBounds() : juce::Rectangle<int>();
    object_method(x->v_window, sym("invis"), reinterpret_cast<void *>(qlong(x->v_freeing)));
    if (top && top != x->v_component && !place.isEmpty())
        top->setBounds(place);
}

// Where the view's window stands, kept as the patcher's default
// rectangle: the canvas on the screen when it is shown there.
// The canvas's place on the screen; off the desktop, where it lies within
// its frame (or where it stands, with none).
qrect save_rect(patcherview *x) {
    juce::Rectangle<int> r = x->v_component->getScreenBounds();
    return {double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
}

// The view shown is the answer, for those that sent "vis" to find it.
void *vis(patcherview *x) {
    patcherview_dovisible(x, 1);
    return x;
}
void *makevisible(patcherview *x) {
    patcherview_dovisible(x, 0);
    return nullptr;
}
void *invis(patcherview *x) {
    patcherview_invis(x);
    return nullptr;
}

void *hidewindow(patcherview *x) {
    if (!x->v_visible)
        return nullptr;
    if (patcher_long(x, "numviews") < 2)
        patcherview_invis(x);
    else
        object_free(x);
    return nullptr;
}

bool held_by_another(object *patcher) {
    jpatcher *p = qor::patcher_record(patcher);
    return !p || p->p_owner || jpatcher_get_box(patcher);
}

// A patcher shown in a box (or kept by an owner) outlives its last
// window: closing that window hides and frees the view only, so the
// box's contents stay.
void *close_view(patcherview *x) {
    const qlong views = patcher_long(x, "numviews");
    x->v_freeing = 1;
    object *patcher = x->v_patcher;
    if (patcher && views == 1 && !held_by_another(patcher)) {
        if (qorworkspace *ws = qorworkspace_getglobal())
            qorworkspace_removeclient_sync(ws, patcher);
        patcherview_invis(x);
        // The patcher's end ends its views, this one with them.
        object_free(patcher);
        return nullptr;
    }
    patcherview_invis(x);
    object_free(x);
    return nullptr;
}

void *wclose(patcherview *x) {
    if (!x->v_window)
        return nullptr;
    object *assoc = static_cast<object *>(object_attr_getobj(x->v_window, sym("assoc")));
    if (!assoc || assoc == &x->v_ob)
        object_method(x->v_window, sym("close"));
    return nullptr;
}

void *activate(patcherview *x, int16_t active) {
    patcherview_activate(x, active);
    return nullptr;
}

void *getassoc(patcherview *x) { return x; }

void *subpatcher(patcherview *x, qlong index, void *) { return index == 0 ? x->v_patcher : nullptr; }

} // namespace

extern "C" {

// Objects that follow their window's activation are found by class name:
// they need no registration and leave none behind when freed.
qlong patcherview_activate_iterfun(void *arg, object *o) {
    if (o && object_classname(o) == sym("active") && my_object_getmethod(o, sym("int")))
        object_method(o, sym("int"), arg);
    return 0;
}

void patcherview_commandupdate_schedule(patcherview *x) {
    if (x->v_commandqelem)
        sysqelem_set(x->v_commandqelem);
}

void patcherview_dovisible(patcherview *x, qlong front) {
    if (!x->v_visible) {
        x->v_visible = 1;
        if (x->v_patcher)
            jpatcher_addvisibleview(x->v_patcher, 1);
    }
    if (x->v_patcher) {
        jpatcher_update_boxes_before_vis(x->v_patcher);
        jpatcher_redrawpendingnow(x->v_patcher);
    }
    if (x->v_window) {
        object_method(x->v_window, sym("vis"), reinterpret_cast<void *>(front));
        // A window shown the first time has only now a native peer.
        object_method(&x->v_ob, sym("seteventcontextparam"), x->v_window);
    }
    each_box(x, sym("patcherview_vis"));
    if (front && x->v_window && x->v_patcher)
        take_focus(x);
    notify_visible(x);
    if (auto attach = qor::view_hooks().qorwindow_attach)
        attach(&x->v_ob);
    if (x->v_patcher)
        jpatcher_notifyqorworkspacechange(x->v_patcher);
    patcherview_commandupdate_schedule(x);
}

void patcherview_invis(patcherview *x) {
    if (!x->v_visible)
        return;
    if (x->v_patcher && patcher_long(x, "numwindowviews") == 1 && x->v_component) {
        qrect r = save_rect(x);
        jpatcher_set_defrect(x->v_patcher, &r);
    }
    if (x->v_owner && my_object_getmethod(x->v_owner, sym("patcherview_invis")))
        object_method(x->v_owner, sym("patcherview_invis"), x);
    if (!x->v_inwindowexec && x->v_patcher && !has_window_of_class(x, "livewind"))
        object_method(x->v_patcher, sym("closebang"));
    x->v_visible = 0;
    if (x->v_patcher)
        jpatcher_addvisibleview(x->v_patcher, -1);
    if (x->v_window && x->v_windowowned)
        hide_window(x);
    each_box(x, sym("patcherview_invis"));
    notify_visible(x);
    delete x->v_tempwindows;
    x->v_tempwindows = nullptr;
    if (auto detach = qor::view_hooks().qorwindow_detach)
        detach(&x->v_ob);
    if (x->v_patcher)
        jpatcher_notifyqorworkspacechange(x->v_patcher);
}

void patcherview_activate(patcherview *x, int16_t active) {
    const char on = active ? 1 : 0;
    if (x->v_active == on)
        return;
    if (on && x->v_window) {
        auto *previous = static_cast<object *>(object_attr_getobj(x->v_window, sym("commandtarget")));
        if (previous && previous != &x->v_ob)
            object_method(previous, sym("activate"), reinterpret_cast<void *>(qlong(0)));
        object_attr_setobj(x->v_window, sym("commandtarget"), x);
    }
    x->v_active = on;
    if (x->v_component)
        x->v_component->patcherviewnotify_activate(on != 0);
    // The find bar left open in the window follows the view now in front.
    if (on && qor::patcherview_find_visible(x)) {
        patcherview_find(x);
        if (x->v_findqelem)
            sysqelem_set(x->v_findqelem);
    }
    if (!on && sysprocess_isfront())
        if (auto shrink = qor::view_hooks().browser_slideout_free)
            shrink(&x->v_ob);
    if (x->v_skipactivateiteration)
        x->v_skipactivateiteration = 0;
    else if (!x->v_freeing && x->v_patcher)
        jpatcher_iterate(x->v_patcher, patcherview_activate_iterfun,
                         reinterpret_cast<void *>(qlong(on)), 1 | 2, nullptr);
}

void patcherview_setpresentation(patcherview *x, qlong on) {
    if (!x->v_patcher)
        return;
    const bool changed = (on ? 1 : 0) != x->v_presentation;
    x->v_presentation = on ? 1 : 0;
    // The switch into or out of presentation is animated.
    if (changed && x->v_component)
        x->v_component->patcherviewnotify_presentation();
    patcherview_updatetitle(x);
    patcherview_commandupdate_schedule(x);
    jpatcher_viewnotify(x->v_patcher, &x->v_ob, sym("presentation"));
}

void patcherview_updatetitle(patcherview *x) {
    if (object *attr = static_cast<object *>(object_attr_get(x, sym("title"))))
        object_notify(x, sym("attr_modified"), attr);
    if (x->v_patcher)
        jpatcher_notifyqorworkspacechange(x->v_patcher);
}

void patcherview_vudoredirozevezaruzuvuvi(patcherview *x) {
    if (x->v_patcher)
        object_method(x->v_patcher, sym("vudoredirozevezaruzuvuvi"));
}

} // extern "C"

namespace qor {

void patcherview_visibility_initclass(qorclass *c) {
    class_addmethod(c, as_method(vis), "vis", 0);
    class_addmethod(c, as_method(vis), "makefrontmost", 0);
    class_addmethod(c, as_method(makevisible), "makevisible", 0);
    class_addmethod(c, as_method(invis), "invis", 0);
    class_addmethod(c, as_method(hidewindow), "hidewindow", 0);
    class_addmethod(c, as_method(close_view), "close", 0);
    class_addmethod(c, as_method(wclose), "wclose", ATOM_CANT, 0);
    class_addmethod(c, as_method(activate), "activate", ATOM_CANT, 0);
    class_addmethod(c, as_method(getassoc), "getassoc", ATOM_CANT, 0);
    class_addmethod(c, as_method(subpatcher), "subpatcher", ATOM_CANT, 0);
}

} // namespace qor
