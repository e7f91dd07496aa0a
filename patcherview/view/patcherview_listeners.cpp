/*
** patcherview/view/patcherview_listeners.cpp
** What a view hands on to others: its canvas's pointer events to the
** objects that listen, the files dragged over it to its owner, and the
** window object its window's events carry.
*/
#include "patcherview/view/patcherview_object.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_event_context_listener.h"
#include "patcherview/view/patcherview_mouse_listener.h"
#include "patcherview/view/view_hooks.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <algorithm>
#include <new>

namespace {

void *as_answer(qlong v) { return reinterpret_cast<void *>(v); }

// Answers 0 when the listener is added and -1 otherwise, cast to a pointer. A view without a
// canvas refuses. The target is not looked up first, so adding the same object twice makes two
// listeners.
void *addmouselistener(patcherview *x, object *target) {
    if (!x || !target || !x->v_component)
        return as_answer(-1);
    // The list is made on the first add, so a null list means that nothing has listened yet.
    if (!x->v_mouselisteners &&
        !(x->v_mouselisteners = new (std::nothrow) std::vector<PatcherviewMouseListener *>))
        return as_answer(-1);
    auto *listener = new (std::nothrow) PatcherviewMouseListener(x, target);
    if (!listener)
        return as_answer(-1);
    x->v_mouselisteners->push_back(listener);
    return as_answer(0);
}

// Every listener of that object goes, however many it added.
void *removemouselistener(patcherview *x, object *target) {
    if (!x || !target || !x->v_mouselisteners)
        return as_answer(-1);
    auto &list = *x->v_mouselisteners;
    // Partitioning keeps every pointer intact and gathers the matches at the end, where they can
    // still be deleted; std::remove_if would leave unspecified values there. With targets A, B, A,
    // C, removing A gives B, C, then the two A listeners, and `gone` points at the first of those.
    auto gone = std::stable_partition(list.begin(), list.end(), [target](auto *l) {
        return l->getTarget() != target;
    });
    if (gone == list.end())
        return as_answer(-1);
    // The listeners are deleted while the list still holds them, so their destructor must not
    // change this list.
    for (auto it = gone; it != list.end(); ++it)
        delete *it;
    list.erase(gone, list.end());
    return as_answer(0);
}

using drag_fn = void *(*)(object *, object *, qpt, qlong, atom *);

// Null when there is no owner or it lacks the method, so an owner may implement just some of the
// drag messages. The point is passed by value through a typed call, so the owner's method must
// have exactly the signature of drag_fn.
void *ask_owner(patcherview *x, const char *name, qpt point, qlong argc, atom *argv) {
    method m = x && x->v_owner ? my_object_getmethod(x->v_owner, gensym(name)) : nullptr;
    if (!m)
        return nullptr;
    return reinterpret_cast<drag_fn>(reinterpret_cast<void (*)()>(m))(x->v_owner, &x->v_ob, point,
                                                                      argc, argv);
}

// An owner's own answer decides; without that method, merely having "dropfiles" counts as
// interest.
void *isinterestedinfiledrag(patcherview *x, qpt point, qlong argc, atom *argv) {
    if (!x || !x->v_owner)
        return as_answer(0);
    if (my_object_getmethod(x->v_owner, gensym("isinterestedinfiledrag")))
        return ask_owner(x, "isinterestedinfiledrag", point, argc, argv);
    return as_answer(my_object_getmethod(x->v_owner, gensym("dropfiles")) ? 1 : 0);
}

// This and the next three hand back the owner's answer unchanged.
void *dragenter(patcherview *x, qpt pt, qlong argc, atom *argv) {
    return ask_owner(x, "dragenter", pt, argc, argv);
}
void *dragmove(patcherview *x, qpt pt, qlong argc, atom *argv) {
    return ask_owner(x, "dragmove", pt, argc, argv);
}
void *dragexit(patcherview *x, qpt pt, qlong argc, atom *argv) {
    return ask_owner(x, "dragexit", pt, argc, argv);
}
void *dropfiles(patcherview *x, qpt pt, qlong argc, atom *argv) {
    return ask_owner(x, "dropfiles", pt, argc, argv);
}

// The canvas draws the drop frame while a drag hovers; the browser's
// slide-out gives the drag room.
void *dragactive(patcherview *x, qlong active) {
    if (x->v_component)
        x->v_component->setDragAndDropActive(int(active));
    if (auto shrink = qor::view_hooks().browser_slideout_shrink)
        shrink(&x->v_ob);
    return nullptr;
}

// The peer comes back through the pointer argument and stays null if the window fills in nothing.
// The window is recorded against its peer, not against this view.
void *seteventcontextparam(patcherview *, object *window) {
    if (!window || !my_object_getmethod(window, gensym("getcomponentpeer")))
        return nullptr;
    juce::ComponentPeer *peer = nullptr;
    object_method(window, gensym("getcomponentpeer"), &peer);
    patcherview_set_eventcontextparam(peer, window);
    return nullptr;
}

} // namespace

namespace qor {

void patcherview_listeners_initclass(qorclass *c) {
    auto cant = [c](auto *fn, const char *name) {
        // ATOM_CANT methods get no argument checking, so callers must match each function's C
        // signature.
        class_addmethod(c, as_method(fn), name, ATOM_CANT, 0);
    };
    cant(addmouselistener, "addmouselistener");
    cant(removemouselistener, "removemouselistener");
    cant(isinterestedinfiledrag, "isinterestedinfiledrag");
    cant(dragenter, "dragenter");
    cant(dragmove, "dragmove");
    cant(dragexit, "dragexit");
    cant(dropfiles, "dropfiles");
    cant(dragactive, "dragactive");
    cant(seteventcontextparam, "seteventcontextparam");
}

// Listeners their objects left behind go with the view; each leaves the
// canvas only if the canvas is still there.
void patcherview_listeners_free(patcherview *x) {
    if (!x->v_mouselisteners)
        return;
    for (PatcherviewMouseListener *l : *x->v_mouselisteners)
        delete l;
    delete x->v_mouselisteners;
    // With the pointer cleared, a second call returns at once and a late removemouselistener
    // answers -1.
    x->v_mouselisteners = nullptr;
}

} // namespace qor
