/*
** patcherview/view/patcherview_window.cpp
** What a view passes on to its window (scripted requests, full screen,
** the native window), the components around and inside its canvas,
** temporary windows that show and hide with it, click screens over its
** frame, and what it asks of every box of its patcher at once. Each does
** nothing when the part it needs is missing.
*/
#include "patcherview/view/patcherview_object.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/view/patcherview_commands.h"
#include "patcherview/view/view_hooks.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/jbox.h"
#include "qor/symbol.h"

#include <algorithm>
#include <new>

namespace {

symbol *sym(const char *name) { return gensym(name); }

bool understands(object *o, const char *name) { return o && my_object_getmethod(o, sym(name)); }

// The window's peer may be new after a request: events carry it from now on.
void set_eventcontextparam_again(patcherview *x) {
    if (understands(&x->v_ob, "seteventcontextparam"))
        object_method(&x->v_ob, sym("seteventcontextparam"), x->v_window);
}

void *getwind(patcherview *x, object **out) {
    object *w = &x->v_ob;
    if (understands(x->v_window, "getwind"))
        w = static_cast<object *>(object_method(x->v_window, sym("getwind")));
    if (out)
        *out = w;
    return w;
}

void *getsyswind(patcherview *x) {
    return understands(x->v_window, "getsyswind") ? object_method(x->v_window, sym("getsyswind"))
                                                   : nullptr;
}

void *nativewindow(patcherview *x, void **out) {
    if (!out)
        return nullptr;
    *out = getsyswind(x);
    if (!*out && x->v_component)
        if (juce::ComponentPeer *peer = x->v_component->getPeer())
            *out = peer->getNativeHandle();
    return *out;
}

// The patcher hands its first view itself before the buffer and the
// leading symbol; the window writes into the buffer, so it must get the
// buffer and never the patcher in its place.
void *savewindow(patcherview *x, void *, void *buffer, void *leading) {
    if (understands(x->v_window, "savewindow"))
        object_method(x->v_window, sym("savewindow"), buffer, leading);
    return nullptr;
}

// A scripted "exec" applies what earlier requests left pending: the
// activation it causes is not a user's, so "active" objects are not told.
void *window(patcherview *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return nullptr;
    x->v_windowcalls++;
    const char before = x->v_inwindowexec;
    if (x->v_visible && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) == sym("exec")) {
        x->v_skipactivateiteration = 1;
        x->v_inwindowexec = 1;
    }
    if (x->v_window && understands(x->v_window, "window"))
        typedmess(x->v_window, sym("window"), int16_t(argc), argv);
    if (x->v_inwindowexec)
        set_eventcontextparam_again(x);
    x->v_inwindowexec = before;
    return nullptr;
}

void *fullscreen(patcherview *x, void *a, qlong on) {
    if (!x->v_window)
        return nullptr;
    if (understands(x->v_window, "fullscreen"))
        object_method(x->v_window, sym("fullscreen"), a, reinterpret_cast<void *>(on));
    set_eventcontextparam_again(x);
    return nullptr;
}

void *topmost(patcherview *x, void *a, qlong on) {
    if (understands(x->v_window, "topmost"))
        object_method(x->v_window, sym("topmost"), a, reinterpret_cast<void *>(on));
    return nullptr;
}

void *extension(patcherview *x, char *text, qlong n) {
    if (understands(x->v_patcher, "extension"))
        object_method(x->v_patcher, sym("extension"), text, reinterpret_cast<void *>(n));
    return nullptr;
}

void *ownerdrawsresizer(patcherview *x) {
    return understands(x->v_owner, "drawsresizer") ? object_method(x->v_owner, sym("drawsresizer"))
                                                    : nullptr;
}

void *popupmenu(patcherview *x, object *menu, int px, int py) {
    object *w = static_cast<object *>(getwind(x, nullptr));
    if (menu && w && qor::view_hooks().jmenu_popup)
        qor::view_hooks().jmenu_popup(menu, w, px, py, nullptr);
    return nullptr;
}

// ---- components around and inside the canvas ----

void *mappingoverlaycomponent(patcherview *x, juce::Component **out) {
    if (out)
        *out = x->v_component ? x->v_component->getMappingOverlayComponent() : nullptr;
    return nullptr;
}

void *rootpatcherview(patcherview *x, object **out) {
    if (out)
        *out = &qor::patcherview_rootview(x)->v_ob;
    return out ? *out : nullptr;
}

void *getholder(patcherview *x, object **out) {
    if (out)
        *out = x->v_window;
    return x->v_window;
}

void *getframecomponent(patcherview *x, juce::Component **out) {
    if (out)
        *out = qor::patcherview_getframe(x);
    return nullptr;
}

void *getframecomponent_nosearch(patcherview *x, juce::Component **out) {
    if (out)
        *out = x->v_frame;
    return nullptr;
}

void *setchildcomponent(patcherview *x, juce::Component *child) {
    if (x->v_component && child)
        x->v_component->addAndMakeVisible(child);
    return nullptr;
}

BoxComponent *component_of(patcherview *x, object *box) {
    return x->v_component && box ? x->v_component->boxComponentFromBox(box) : nullptr;
}

// A box that shows a toolkit component of its own (a table, the console)
// hands it to the view, which places it inside the box's component; the
// box keeps owning it.
void *setcontainedcomponent(patcherview *x, object *box, juce::Component *component) {
    BoxComponent *c = component_of(x, box);
    if (!c)
        return reinterpret_cast<void *>(qlong(-1));
    c->setContainedComponent(component);
    return nullptr;
}

void *getcontainedcomponent(patcherview *x, object *box, juce::Component **out) {
    BoxComponent *c = component_of(x, box);
    if (out)
        *out = c ? c->getContainedComponent() : nullptr;
    return c ? nullptr : reinterpret_cast<void *>(qlong(-1));
}

void *forgetcontainedcomponent(patcherview *x, object *box) {
    BoxComponent *c = component_of(x, box);
    if (!c)
        return reinterpret_cast<void *>(qlong(-1));
    if (juce::Component *contained = c->getContainedComponent())
        c->removeChildComponent(contained);
    c->setContainedComponent(nullptr);
    c->forgetContainedComponent();
    return nullptr;
}

// The view also keeps which boxes show progress, so the patcher's tabs
// can ask before the box has a component.
void *startprogress(patcherview *x, object *box, double *progress) {
    if (!box)
        return nullptr;
    if (x->v_progress && std::find(x->v_progress->begin(), x->v_progress->end(), box) ==
                             x->v_progress->end())
        x->v_progress->push_back(box);
    if (BoxComponent *c = component_of(x, box))
        c->startProgress(progress);
    return nullptr;
}

void *stopprogress(patcherview *x, object *box) {
    if (x->v_progress)
        std::erase(*x->v_progress, box);
    if (BoxComponent *c = component_of(x, box))
        c->stopProgress();
    return nullptr;
}

void to_every_box(patcherview *x, const char *name) {
    if (!x->v_patcher)
        return;
    for (object *box = jpatcher_get_firstobject(x->v_patcher); box; box = jbox_get_nextobject(box))
        if (understands(box, name))
            object_method(box, sym(name), x);
}

void *recreate_vis(patcherview *x) {
    to_every_box(x, "recreate_vis");
    return nullptr;
}

void *recreate_invis(patcherview *x) {
    to_every_box(x, "recreate_invis");
    return nullptr;
}

void *atbclick(patcherview *, qlong, qlong) { return nullptr; }

// ---- temporary windows and click screens ----

void *addtempwindow(patcherview *x, object *w) {
    if (!w)
        return nullptr;
    if (!x->v_tempwindows)
        x->v_tempwindows = new (std::nothrow) std::vector<object *>;
    if (x->v_tempwindows &&
        std::find(x->v_tempwindows->begin(), x->v_tempwindows->end(), w) == x->v_tempwindows->end())
        x->v_tempwindows->push_back(w);
    return nullptr;
}

void *removetempwindow(patcherview *x, object *w) {
    if (x->v_tempwindows)
        std::erase(*x->v_tempwindows, w);
    return nullptr;
}

// A member may take itself out while it is told: a copy is walked.
void *processactive(patcherview *x, qlong on) {
    if (!x->v_tempwindows)
        return nullptr;
    const std::vector<object *> members = *x->v_tempwindows;
    for (object *w : members)
        if (understands(w, on ? "vis" : "invis"))
            object_method(w, sym(on ? "vis" : "invis"), x);
    return nullptr;
}

void *addclickscreen(patcherview *x, object *owner, qlong l, qlong t, qlong w, qlong h) {
    if (x->v_frame && qor::view_hooks().frame_add_click_screen)
        qor::view_hooks().frame_add_click_screen(x->v_frame, owner, l, t, w, h);
    return nullptr;
}

// Asked of a view without a frame (a box's, a tab's) it does nothing.
void *removeclickscreen(patcherview *x) {
    if (x->v_frame && qor::view_hooks().frame_remove_click_screen)
        qor::view_hooks().frame_remove_click_screen(x->v_frame);
    return nullptr;
}

} // namespace

namespace qor {

void patcherview_window_initclass(qorclass *c) {
    auto cant = [c](auto *fn, const char *name) {
        class_addmethod(c, as_method(fn), name, ATOM_CANT, 0);
    };
    cant(getwind, "getwind");
    cant(getsyswind, "getsyswind");
    cant(nativewindow, "nativewindow");
    cant(savewindow, "savewindow");
    class_addmethod(c, as_method(window), "window", ATOM_GIMME, 0);
    cant(fullscreen, "fullscreen");
    cant(topmost, "topmost");
    cant(extension, "extension");
    cant(ownerdrawsresizer, "ownerdrawsresizer");
    cant(popupmenu, "popupmenu");
    cant(mappingoverlaycomponent, "mappingoverlaycomponent");
    cant(rootpatcherview, "rootpatcherview");
    cant(getholder, "getholder");
    cant(getframecomponent, "getframecomponent");
    cant(getframecomponent_nosearch, "getframecomponent_nosearch");
    cant(setchildcomponent, "setchildcomponent");
    cant(setcontainedcomponent, "setcontainedcomponent");
    cant(getcontainedcomponent, "getcontainedcomponent");
    cant(forgetcontainedcomponent, "forgetcontainedcomponent");
    cant(startprogress, "startprogress");
    cant(stopprogress, "stopprogress");
    cant(recreate_vis, "recreate_vis");
    cant(recreate_invis, "recreate_invis");
    cant(atbclick, "atbclick");
    cant(addtempwindow, "addtempwindow");
    cant(removetempwindow, "removetempwindow");
    cant(processactive, "processactive");
    cant(addclickscreen, "addclickscreen");
    cant(removeclickscreen, "removeclickscreen");
}

} // namespace qor

extern "C" {

void patcherview_hideslideouts(object *view, qlong how) {
    const qor::ViewHooks &h = qor::view_hooks();
    auto hide = how & 1 ? h.browser_slideout_shrink : h.browser_slideout_free;
    if (view && hide)
        hide(view);
}

object *patcherview_getmixerpatcherowner(object *view) {
    auto *x = reinterpret_cast<patcherview *>(view);
    object *top = x && x->v_patcher ? jpatcher_get_toppatcher(x->v_patcher) : nullptr;
    void *owner = nullptr;
    if (!top || object_obex_lookup(top, sym("##mixerpatcherowner##"), &owner) != QERR_NONE)
        return nullptr;
    return static_cast<object *>(owner);
}

} // extern "C"
