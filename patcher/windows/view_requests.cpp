/*
** patcher/windows/view_requests.cpp
** What the patcher asks of its views: messages to all or one of them,
** bringing the window forward later from the main queue, closing, the
** window modes, new views, progress, opening a box for typing, and the
** check a view makes before it closes.
*/
#include "patcher/windows/patcher_windows.h"

#include "core/classes/class_record.h"
#include "files/translation/translation.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/tabs/patcher_tabs.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/msgdebug.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstdint>
#include <vector>

namespace {

// Messages sent to the patcher become calls on its views here. Some reach all the views (a "view"
// message without an index, "wclose", progress), some only the first, and some the one at a given
// index. The front and select requests are deferred, so they return before anything has happened.
// Functions of other layers come through patchers_hooks, and each is tested for null before it is
// called. "selectbox" is the one request here that is kept for later when there is no view.
symbol *sym(const char *text) { return gensym(text); }

// Indexes run from 0 to the list size less one; an index outside that range, or a patcher with no
// view list, gives null rather than an error.
object *nth_view(jpatcher *x, qlong index) {
    if (!x->p_views || index < 0 || index >= linklist_getsize(x->p_views))
        return nullptr;
    return static_cast<object *>(linklist_getindex(x->p_views, index));
}

void *view_msg(object *p, symbol *, qlong argc, atom *argv) {
    jpatcher *x = qor::patcher_record(p);
    // The upper bound protects the cast to int16_t below, which could not hold a larger count.
    if (!x || argc < 1 || argc > INT16_MAX || !argv)
        return nullptr;
    bool indexed = argv[0].a_type == ATOM_LONG;
    // A leading integer picks one view. For "2 zoom 5", skip is 1, the selector is zoom, count is
    // 1 and rest points at 5; for "zoom 5", skip is 0 and the selector, count and rest come out
    // the same. A lone integer has no selector and is refused by the next test.
    qlong skip = indexed ? 1 : 0;
    if (argc <= skip || argv[skip].a_type != ATOM_SYM)
        return nullptr;
    symbol *selector = atom_getsym(argv + skip);
    auto count = int16_t(argc - skip - 1);
    atom *rest = argv + skip + 1;
    if (indexed) {
        object *view = nth_view(x, atom_getlong(argv));
        // Only the indexed form passes back the view's answer; the form for all views drops the
        // answers and returns null.
        return view ? typedmess(view, selector, count, rest) : nullptr;
    }
    for (object *view : qor::patcher_views(x))
        typedmess(view, selector, count, rest);
    return nullptr;
}

// This and frontnocheck_later differ only in the last argument to jpatcher_vis_imp, 1 here and 0
// there.
void front_later(object *p, symbol *, short, atom *) { jpatcher_vis_imp(p, 1); }
void frontnocheck_later(object *p, symbol *, short, atom *) { jpatcher_vis_imp(p, 0); }

// Only the frontmost window, when it is active and shows this patcher in
// a view, selects its view.
void select_later(object *p, symbol *, short, atom *) {
    auto front = qor::patchers_hooks().window_front;
    object *window = front ? front() : nullptr;
    if (!window || !object_attr_getlong(window, sym("active")))
        return;
    auto *view = static_cast<object *>(object_attr_getobj(window, sym("assoc")));
    // The class is tested before the "patcher" attribute is read, since a window's associated
    // object need not be a patcher view.
    if (view && object_classname(view) == sym("patcherview") &&
        object_attr_getobj(view, sym("patcher")) == p)
        object_method(view, sym("select"));
}

// The caller gets null at once, and the window comes forward only when the low-priority queue runs
// front_later. A caller must not count on the window being in front on return.
void *front_msg(object *p) {
    defer_low(p, reinterpret_cast<deferfn>(front_later), nullptr, 0, nullptr);
    return nullptr;
}
void *frontnocheck_msg(object *p) {
    defer_low(p, reinterpret_cast<deferfn>(frontnocheck_later), nullptr, 0, nullptr);
    return nullptr;
}
void *select_msg(object *p) {
    defer_low(p, reinterpret_cast<deferfn>(select_later), nullptr, 0, nullptr);
    return nullptr;
}

void *wclose_msg(object *p) {
    if (jpatcher *x = qor::patcher_record(p))
        for (object *view : qor::patcher_views(x))
            object_method(view, sym("wclose"));
    return nullptr;
}

// The view receives the patcher itself ahead of a and b, so its handler takes one argument more
// than the patcher's message does. With no view the request is dropped, not kept.
void first_view_hears(object *p, const char *selector, void *a, void *b = nullptr) {
    if (object *view = jpatcher_get_firstview(p))
        object_method(view, sym(selector), p, a, b);
}

void *fullscreen_msg(object *p, qlong on) {
    first_view_hears(p, "fullscreen", reinterpret_cast<void *>(on));
    return nullptr;
}
void *topmost_msg(object *p, qlong on) {
    first_view_hears(p, "topmost", reinterpret_cast<void *>(on));
    return nullptr;
}
void *savewindow_msg(object *p, void *a, void *b) {
    first_view_hears(p, "savewindow", a, b);
    return nullptr;
}

// Through the views layer's hook rather than by class name: the view
// class is made when the first view is, so a name finds nothing before.
object *new_view(object *p, object *owner, qlong boxview) {
    auto make = qor::patchers_hooks().view_make;
    return make ? make(p, owner, boxview) : nullptr;
}

void *makeview_msg(object *p, object *with) { return new_view(p, with, 0); }

// A box view is made with no owner and the last argument 1, where "makeview" passes its owner and
// 0.
void *getboxview_msg(object *p) { return new_view(p, nullptr, 1); }

// Answers 1 only for a patcher that sits in a box which the hook confirms. When a box's object is
// a patcher, jboxview_can_display_containingview relies on this answer before it makes the
// box-view record.
void *candisplayview_msg(object *p) {
    jpatcher *x = qor::patcher_record(p);
    auto contains = qor::patchers_hooks().box_containsbpatcher;
    return reinterpret_cast<void *>(qlong(x && x->box && contains && contains(x->box)));
}

void *getnthview_msg(object *p, qlong index) {
    jpatcher *x = qor::patcher_record(p);
    return x ? nth_view(x, index) : nullptr;
}

void *startprogress_msg(object *p, object *box, void *value) {
    // The pair lives on this stack frame and all the views get the same address, which is good
    // only until this handler returns.
    jpatcher_boxprogress progress{box, value};
    if (jpatcher *x = qor::patcher_record(p))
        for (object *view : qor::patcher_views(x))
            jpatcher_dostartprogress_forbox(view, &progress);
    return nullptr;
}

void *stopprogress_msg(object *p, object *box) {
    if (jpatcher *x = qor::patcher_record(p))
        for (object *view : qor::patcher_views(x))
            jpatcher_dostopprogress_forbox(view, box);
    return nullptr;
}

// Without a view the request waits under the box's id, which names the
// box when the view opens even if boxes came or went meanwhile.
void *selectbox_msg(object *p, symbol *, qlong argc, atom *argv) {
    jpatcher *x = qor::patcher_record(p);
    // The atom is read only when there is at least one; an atom that names no box ends the request
    // quietly.
    object *box = x && argc > 0 ? jpatcher_boxfromatom(p, argv) : nullptr;
    if (!box)
        return nullptr;
    if (object *view = jpatcher_get_firstview(p)) {
        atom named, region[2];
        atom_setobj(&named, box);
        atom_setlong(region, 0);
        atom_setlong(region + 1, -1);
        // The box is opened for typing first, because the region message that follows names no
        // box.
        object_method_typed(view, sym("begineditbox"), 1, &named, nullptr);
        object_method_typed(view, sym("seteditboxhighlightedregion"), 2, region, nullptr);
        return nullptr;
    }
    auto box_id = qor::patchers_hooks().box_id;
    // Without the hook the id is read from the box's attribute instead.
    symbol *id = box_id ? box_id(box) : object_attr_getsym(box, sym("id"));
    // A box without an id could not be named later, so nothing is kept for it. Comparing pointers
    // is enough, since gensym answers the same symbol for the same text.
    if (!id || id == sym(""))
        return nullptr;
    atom a;
    atom_setsym(&a, id);
    jpatcher_appendvismessage(p, sym("selectbox"), 1, &a);
    return nullptr;
}

// Without the hook the box stands in for its object, so jpatcher_forbidclose then looks for the
// box itself on the message stack.
object *object_in_box(object *box) {
    auto box_object = qor::patchers_hooks().box_object;
    return box_object ? box_object(box) : box;
}

} // namespace

extern "C" {

// Nested patchers are not searched: their own views ask for themselves.
qlong jpatcher_forbidclose(object *p) {
    jpatcher *x = qor::patcher_record(p);
    // An empty message stack can hold none of the patcher's objects, so the walk over its boxes is
    // skipped.
    if (!x || msg_stack_objectcount() == 0 || !x->p_boxes)
        return 0;
    for (linklist_element *e = x->p_boxes->l_head; e; e = e->next) {
        auto *box = static_cast<object *>(e->item);
        object *held = box ? object_in_box(box) : nullptr;
        if (held && msg_stack_contains_object(held)) {
            // The error is posted against the object in use, and the walk stops at the first one
            // found, so a refused close gives one message however many objects are in use.
            object_error_obtrusive(
                held, "%s", str_tr("patcher cannot be closed because objects are in use by debugger"));
            return 1;
        }
    }
    return 0;
}

// The types listed must match the C signatures of the handlers: "view" and "selectbox" take the
// selector, count and atoms of ATOM_GIMME, while "fullscreen" and "topmost" take a single qlong.
// Changing a handler's parameters means changing its line here too.
void jpatcher_viewrequests_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(view_msg), "view", ATOM_GIMME, 0);
    class_addmethod(c, as_method(front_msg), "front", 0);
    class_addmethod(c, as_method(frontnocheck_msg), "frontnocheck", 0);
    class_addmethod(c, as_method(select_msg), "select", 0);
    class_addmethod(c, as_method(wclose_msg), "wclose", 0);
    class_addmethod(c, as_method(fullscreen_msg), "fullscreen", ATOM_LONG, 0);
    class_addmethod(c, as_method(topmost_msg), "topmost", ATOM_LONG, 0);
    class_addmethod(c, as_method(savewindow_msg), "savewindow", ATOM_CANT, 0);
    class_addmethod(c, as_method(makeview_msg), "makeview", ATOM_CANT, 0);
    class_addmethod(c, as_method(getboxview_msg), "getboxview", ATOM_CANT, 0);
    class_addmethod(c, as_method(candisplayview_msg), "candisplayview", ATOM_CANT, 0);
    class_addmethod(c, as_method(getnthview_msg), "getnthview", ATOM_CANT, 0);
    class_addmethod(c, as_method(startprogress_msg), "startprogress", ATOM_CANT, 0);
    class_addmethod(c, as_method(stopprogress_msg), "stopprogress", ATOM_CANT, 0);
    class_addmethod(c, as_method(selectbox_msg), "selectbox", ATOM_GIMME, 0);
}

} // extern "C"
