/*
** windows/wind/jwind_messages.cpp
** What a window object does for others once it has a native window: its
** rectangle and coordinates, repainting (once per main-queue pass however
** often asked), focus and order among the document windows, minimising
** and zooming, full screen and keeping on top, the owner's file in the
** file manager or the external editor, and the help reference. Also the
** walks over all windows that find one by its native handle or tell every
** owner of a change.
*/
#include "windows/wind/jwind.h"
#include "windows/windows_entries.h"
#include "windows/wind/qor_top_level_window.h"
#include "windows/system/system_services.h"

#include "patcher/notify/patcher_notify.h"
#include "runtime/application/interface/interface.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/geometry.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/qelem.h"
#include "qor/symbol.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

symbol *sym(const char *s) { return gensym(s); }

// Message handlers return a pointer, so small integers such as 0, 1 and -1 travel in it as they
// are; the caller must read the result as a number and not follow it.
void *answer(qlong v) { return reinterpret_cast<void *>(v); }

// Answers -1 when the rectangle was filled and 0 when there is no native window or no place to
// write; after 0 the caller's rectangle is unchanged.
void *getrect(t_jwind *x, qrect *r) {
    if (!x->w_window || !r)
        return answer(0);
    const juce::Rectangle<int> b = x->w_window->getContentBounds();
    *r = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    return answer(-1);
}

void *setrect(t_jwind *x, const qrect *r) {
    if (!x->w_window || !r)
        return answer(0);
    // The braces fill an integer rectangle in the order x, y, width, height; each double is
    // clamped by jwind_pixel first, since turning an out-of-range double into an int is undefined.
    x->w_window->setContentBounds({qor::jwind_pixel(r->x), qor::jwind_pixel(r->y),
                                   qor::jwind_pixel(r->width), qor::jwind_pixel(r->height)});
    return answer(-1);
}

// The two arguments are passed on unread, so their meaning is a matter between the sender and the
// owner.
void scrollto(t_jwind *x, void *a, void *b) {
    if (x->w_assoc)
        object_method(x->w_assoc, sym("scrollto"), a, b);
}

// Without a native window the record stands for it: its patcher redraws.
void refresh(t_jwind *x, symbol *, qlong, atom *) {
    // A native window takes the whole refresh through its look-and-feel change, and the patcher is
    // then not asked separately.
    if (x->w_window) {
        x->w_window->sendLookAndFeelChange();
        return;
    }
    object *patcher = jwind_getpatcher(&x->w_ob);
    // The patcher is reached through the owner and may be missing or no longer a valid object, so
    // both are tested before the redraw.
    if (patcher && !object_isnogood(patcher))
        jpatcher_doredraw(patcher, nullptr, 0, nullptr);
}

void selectwindow(t_jwind *x, symbol *, qlong, atom *) {
    if (x->w_window)
        x->w_window->toFront(true);
}

void updatecomponent(t_jwind *x) {
    if (x->w_window)
        x->w_window->updateComponent();
}

void *getsyswind(t_jwind *x) { return jwind_getsyswind(&x->w_ob); }

// The component is given both as the result and, when the caller passes a place for it, through
// out; both are null while the window is not yet native.
void *getcomponent(t_jwind *x, juce::Component **out) {
    if (out)
        *out = x->w_window;
    return x->w_window;
}

void repaint_now(void *owner) {
    auto *x = static_cast<t_jwind *>(owner);
    // This runs later than the request, when the native window may be gone again, so it is tested
    // here and not in repaint().
    if (x->w_window)
        x->w_window->repaint();
}

void repaint(t_jwind *x) {
    // The queue element is made at the first request and kept for later ones. It carries x as its
    // argument, so it must not outlive the window object.
    if (!x->w_repaint)
        x->w_repaint = qelem_new(x, repaint_now);
    // Setting an element that is already waiting adds no second run: ten requests before the queue
    // is served end in one repaint.
    if (x->w_repaint)
        qelem_set(static_cast<qelem *>(x->w_repaint));
}

void screentocanvas(t_jwind *x, qlong sx, qlong sy, double *cx, double *cy) {
    if (!x->w_window || !cx || !cy)
        return;
    // A null source component tells the toolkit that the point is in screen coordinates. The
    // answer is in whole pixels, though it is handed back as doubles.
    const juce::Point<int> p =
        x->w_window->getLocalPoint(nullptr, juce::Point<int>(int(sx), int(sy)));
    *cx = p.x;
    *cy = p.y;
}

void canvastoscreen(t_jwind *x, double cx, double cy, qlong *sx, qlong *sy) {
    if (!x->w_window || !sx || !sy)
        return;
    // Fractions are dropped to whole pixels before the conversion, so going to the screen and back
    // need not return the exact canvas position.
    const juce::Point<int> p = x->w_window->localPointToGlobal(
        juce::Point<int>(qor::jwind_pixel(cx), qor::jwind_pixel(cy)));
    *sx = p.x;
    *sy = p.y;
}

void moveifoffdisplay(t_jwind *x) {
    if (x->w_window)
        x->w_window->moveIfOffDisplay();
}

void *paintsbackground(t_jwind *) { return answer(1); }

void topmost(t_jwind *x, void *, qlong on) {
    if (x->w_window)
        x->w_window->setAlwaysOnTop(on != 0);
}

void fullscreen(t_jwind *x, qlong on) {
    // Going through the attribute leaves the test for a native window and the switch itself to
    // set_fullscreen; without a window the set fails and nothing changes.
    object_attr_setlong(&x->w_ob, sym("fullscreen"), on ? 1 : 0);
}

// The menu bar hears of the Windows menu item that asked, when one did.
void menu_item(qlong argc, atom *argv) {
    // The first atom is the number of the menu item; a message sent without atoms did not come
    // from the menu and is not reported.
    if (argc > 0 && argv)
        interface_menubar_process(atom_getlong(argv));
}

void minimize(t_jwind *x, symbol *, qlong argc, atom *argv) {
    // Hidden and floating windows are left as they are.
    if (x->w_window && x->w_window->isVisible() && !x->w_window->isFloating())
        x->w_window->setMinimised(true);
    // The menu item is reported even when the window was not minimised, since the request itself
    // has been dealt with.
    menu_item(argc, argv);
}

void restore(t_jwind *x, symbol *, qlong argc, atom *argv) {
    if (x->w_window)
        x->w_window->setMinimised(false);
    menu_item(argc, argv);
}

void zoomwindow(t_jwind *x, symbol *, qlong argc, atom *argv) {
    // The content component is preferred as the handle on the window; the window itself stands in
    // while it has no content.
    if (x->w_window)
        cocoa_utils_zoom(x->w_window->getContentComponent() ? x->w_window->getContentComponent()
                                                            : x->w_window);
    menu_item(argc, argv);
}

// The owner's file as a folder and a name, or false.
bool owner_file(t_jwind *x, int16_t &path, char *name) {
    // The owner is asked whether it has a "filepath" at all before it is read, since an owner need
    // not be a document with a file.
    if (!x->w_assoc || !object_attr_get(x->w_assoc, sym("filepath")))
        return false;
    symbol *file = object_attr_getsym(x->w_assoc, sym("filepath"));
    // The tests run from left to right, so an empty path is never looked up. The folder and name
    // are meaningful only after true, and name must have room for PATH_FILENAME_MAX characters.
    return file && file->name[0] && path_frompathname(file->name, &path, name) == QERR_NONE;
}

void *externaleditor_enabled(t_jwind *x) {
    symbol *file = x->w_assoc && object_attr_get(x->w_assoc, sym("filepath"))
                       ? object_attr_getsym(x->w_assoc, sym("filepath"))
                       : nullptr;
    // A path that is not empty is enough here; unlike owner_file, this does not resolve it to a
    // folder and name.
    return answer(file && file->name[0] ? 1 : 0);
}

// The file is handed to a "workspace" object, made for the one request.
void to_workspace(t_jwind *x, bool editor) {
    int16_t path = 0;
    char name[PATH_FILENAME_MAX];
    object *ws = static_cast<object *>(object_new(sym("nobox"), sym("workspace")));
    if (!ws)
        return;
    // When the owner has no usable file no message is sent, but the workspace object is still
    // freed below.
    if (owner_file(x, path, name)) {
        // The editor request carries one argument more than the reveal request: the
        // "externaleditor" preference.
        if (editor)
            object_method(ws, sym("open"), qlong(path), name, preferences_getsym("externaleditor"));
        else
            object_method(ws, sym("revealinfinder"), qlong(path), name);
    }
    object_free(ws);
}

void showinfinder(t_jwind *x) { to_workspace(x, false); }
void openexternaleditor(t_jwind *x) { to_workspace(x, true); }

void reference(t_jwind *x) {
    // The command target goes first because it can open help on what the user is working with; a
    // target that does not know "reference" leaves it to the application's browser.
    object *target = x->w_commandtarget;
    if (target && my_object_getmethod(target, sym("reference")))
        object_method(target, sym("reference"));
    else if (object *app = sym("qor")->thing)
        object_method(app, sym("showunibrowser"));
}

void *reference_enable(t_jwind *x) {
    object *target = x->w_commandtarget;
    // The target's own answer is returned unchanged; it is told which command is meant by the
    // symbol "reference".
    if (target && my_object_getmethod(target, sym("reference_enable")))
        return object_method(target, sym("reference_enable"), sym("reference"));
    // Without such a target the command stays enabled, because reference() can still fall back to
    // the application.
    return answer(1);
}

void *withnativehandle(void *handle) { return jwind_withnativehandle(handle); }

} // namespace

extern "C" {

void *jwind_getsyswind(object *window) {
    auto *x = reinterpret_cast<t_jwind *>(window);
    // The peer exists only while the window is on the desktop, so a window object can have its
    // w_window and still have no native handle.
    juce::ComponentPeer *peer = x && x->w_window ? x->w_window->getPeer() : nullptr;
    return peer ? peer->getNativeHandle() : nullptr;
}

object *jwind_fromsyswind(void *handle) {
    // Windows without a peer answer null as their handle, so a null handle would match the first
    // of them if it were let through.
    if (!handle)
        return nullptr;
    for (qlong i = jwind_getcount(); --i >= 0;)
        if (object *w = jwind_getat(i); w && jwind_getsyswind(w) == handle)
            return w;
    return nullptr;
}

// The handle that names the window outside: the owner's when it has one.
object *jwind_withnativehandle(void *handle) {
    // This walk goes from the bottom window up, the opposite of jwind_fromsyswind, which matters
    // when two windows answer the same handle.
    for (qlong i = 0; i < jwind_getcount(); i++) {
        object *w = jwind_getat(i);
        auto *x = reinterpret_cast<t_jwind *>(w);
        if (!x)
            continue;
        // The owner writes its handle here. If it leaves null, the window's own handle is not
        // tried instead, and the test below passes the window over; a null handle therefore finds
        // nothing.
        void *own = nullptr;
        if (x->w_assoc && my_object_getmethod(x->w_assoc, sym("getnativewind")))
            object_method(x->w_assoc, sym("getnativewind"), &own);
        else
            own = jwind_getsyswind(w);
        if (own && own == handle)
            return w;
    }
    return nullptr;
}

void jwind_notifyprocessactive(qlong active) {
    // Counting down keeps the walk steady if an owner closes its window on hearing this: with
    // windows 2, 1, 0, losing 2 leaves 1 and 0 at their places.
    for (qlong i = jwind_getcount(); --i >= 0;)
        if (auto *x = reinterpret_cast<t_jwind *>(jwind_getat(i)); x && x->w_assoc)
            object_method(x->w_assoc, sym("processactive"), active);
}

// Pop-ups, tooltips and the like go before the program ends; document
// windows are left to their owners.
void jwind_close_temporaries(void) {
    // Asking for the desktop would create it, so a run in which the toolkit was never started
    // stops here.
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    // Hiding a component can take it off the desktop's list, so the walk goes from the end and an
    // index that no longer names one gives null.
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component *c = desktop.getComponent(i);
        juce::ComponentPeer *peer = c ? c->getPeer() : nullptr;
        // Only peers with the temporary style are touched, and they are hidden, not deleted: they
        // still belong to whoever made them.
        if (peer && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary))
            c->setVisible(false);
    }
}

void jwind_refreshscrollbarmode(void) {
    for (qlong i = jwind_getcount(); --i >= 0;)
        if (auto *x = reinterpret_cast<t_jwind *>(jwind_getat(i)); x && x->w_assoc)
            object_method(x->w_assoc, sym("refreshscrollbarmode"));
}

qlong jwind_isactivenonfloatingwindow(void *toplevel) {
    // The pointer must have been a juce::Component when it was turned into void, because the cast
    // back cannot check that; only then can the dynamic cast tell document windows from other
    // components, which give 0.
    auto *w = dynamic_cast<QorTopLevelWindow *>(static_cast<juce::Component *>(toplevel));
    object *app = sym("qor")->thing;
    if (!w || !app)
        return 0;
    return object_attr_getobj(app, sym("activenonfloatingwindow")) == w->getWindowObject() ? 1 : 0;
}

qlong jwind_isfloating(void *toplevel) {
    auto *w = dynamic_cast<QorTopLevelWindow *>(static_cast<juce::Component *>(toplevel));
    // A component that is not a document window answers 0, the same as one that does not float.
    return w && w->isFloating() ? 1 : 0;
}

} // extern "C"

namespace qor {

// as_method drops the handler's type, so the compiler cannot check these lines. ATOM_GIMME
// handlers take a symbol, a count and atoms after the window; those registered with 0 alone take
// just the window. For ATOM_CANT the arguments are plain C values that sender and handler must
// agree on, so changing such a signature means changing its senders too.
void jwind_messages_initclass(qorclass *c) {
    class_addmethod(c, as_method(getrect), "getrect", ATOM_CANT, 0);
    class_addmethod(c, as_method(setrect), "setrect", ATOM_CANT, 0);
    class_addmethod(c, as_method(scrollto), "scrollto", ATOM_CANT, 0);
    class_addmethod(c, as_method(refresh), "refresh", ATOM_GIMME, 0);
    class_addmethod(c, as_method(selectwindow), "selectwindow", ATOM_GIMME, 0);
    class_addmethod(c, as_method(updatecomponent), "updatecomponent", 0);
    class_addmethod(c, as_method(getsyswind), "getsyswind", ATOM_CANT, 0);
    class_addmethod(c, as_method(getcomponent), "getcomponent", ATOM_CANT, 0);
    class_addmethod(c, as_method(repaint), "repaint", 0);
    class_addmethod(c, as_method(screentocanvas), "screentocanvas", ATOM_CANT, 0);
    class_addmethod(c, as_method(canvastoscreen), "canvastoscreen", ATOM_CANT, 0);
    class_addmethod(c, as_method(moveifoffdisplay), "moveifoffdisplay", 0);
    class_addmethod(c, as_method(paintsbackground), "paintsbackground", ATOM_CANT, 0);
    class_addmethod(c, as_method(topmost), "topmost", ATOM_CANT, 0);
    class_addmethod(c, as_method(fullscreen), "fullscreen", ATOM_CANT, 0);
    class_addmethod(c, as_method(minimize), "minimize", ATOM_GIMME, 0);
    class_addmethod(c, as_method(restore), "restore", ATOM_GIMME, 0);
    class_addmethod(c, as_method(zoomwindow), "zoomwindow", ATOM_GIMME, 0);
    class_addmethod(c, as_method(externaleditor_enabled), "externaleditor_enabled", ATOM_CANT, 0);
    class_addmethod(c, as_method(showinfinder), "showinfinder", 0);
    class_addmethod(c, as_method(openexternaleditor), "openexternaleditor", 0);
    class_addmethod(c, as_method(reference), "reference", 0);
    class_addmethod(c, as_method(reference_enable), "reference_enable", ATOM_CANT, 0);
    class_addmethod(c, as_method(withnativehandle), "withnativehandle", ATOM_CANT, 0);
}

} // namespace qor
