/*
** windows/wind/jwind_order.cpp
** The order of document windows: which stands in front of which, and the
** messages that move a window in it. Drawn windows follow the window
** manager's stacking; windows not drawn (no toolkit, or not yet shown)
** follow the stack of records, whose last entry is the front.
*/
#include "windows/wind/jwind.h"

#include "windows/system/system_services.h"
#include "windows/wind/qor_top_level_window.h"

#include "runtime/application/interface/interface.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstddef>

namespace qor {

// Built on first use and never deleted, so code that runs while statics are being destroyed can
// still read it. It is returned by reference because move_in_stack edits it in place.
std::vector<t_jwind *> &jwind_stack() {
    static auto *windows = new std::vector<t_jwind *>; // until exit
    return *windows;
}

} // namespace qor

namespace {

using qor::jwind_stack;

// The class is checked by name before the cast, so null or an object of another class gives null
// and callers need to test only the result.
t_jwind *record(object *window) {
    return window && object_classname(window) == gensym("jwind")
               ? reinterpret_cast<t_jwind *>(window)
               : nullptr;
}

// A null record counts as not drawn, which lets jwind_getnext and jwind_getprev pass what record()
// gave them without a test.
bool drawn(const t_jwind *x) { return x && x->w_window && x->w_window->isOnDesktop(); }

// The order names windows by their view: the content, else the window.
void *view_of(const t_jwind *x) {
    // Reads x->w_window without a test, so it must be set: from_view checks it first, and
    // native_step is entered only for drawn windows.
    if (juce::Component *content = x->w_window->getContentComponent())
        return content;
    // The cast to juce::Component * comes before the loss of type: a base class may lie at another
    // address than the whole object, and from_view compares bare addresses.
    return static_cast<juce::Component *>(x->w_window);
}

t_jwind *from_view(void *view) {
    if (!view)
        return nullptr;
    // Records without a window are skipped, since view_of would read through null. A view that
    // belongs to no document window gives null.
    for (t_jwind *x : jwind_stack())
        if (x->w_window && view == view_of(x))
            return x;
    return nullptr;
}

// Steps through the native order until a document window; the order may
// wrap around, so the walk is bounded by the windows there are.
t_jwind *native_step(t_jwind *from, void *(*step)(void *)) {
    void *const start = view_of(from);
    void *view = start;
    const int bound = juce::Desktop::getInstance().getNumComponents() + 1;
    // Views that are not document windows are stepped over. With three components on the desktop
    // the walk takes at most four steps, and it ends sooner at a null view or on coming back to
    // the start.
    for (int i = 0; i < bound; ++i) {
        view = step(view);
        if (!view || view == start)
            return nullptr;
        if (t_jwind *x = from_view(view))
            return x;
    }
    return nullptr;
}

// Direction -1 goes towards the back, +1 towards the front. With the stack {A, B, C}, B gives A
// for -1 and C for +1.
t_jwind *stack_step(t_jwind *from, int direction) {
    auto &windows = jwind_stack();
    auto it = std::find(windows.begin(), windows.end(), from);
    if (it == windows.end())
        return nullptr;
    // The index is signed, so that one step back from entry 0 gives -1 and fails the range test
    // instead of wrapping to a huge value.
    const std::ptrdiff_t i = (it - windows.begin()) + direction;
    return i >= 0 && i < std::ptrdiff_t(windows.size()) ? windows[size_t(i)] : nullptr;
}

// Follows jwind_getnext from the top window and keeps the last one that was not null. With no
// windows at all the result is null.
t_jwind *bottommost() {
    object *w = jwind_gettopwindow();
    for (object *behind = w; behind; behind = jwind_getnext(behind))
        w = behind;
    return record(w);
}

void move_in_stack(t_jwind *x, t_jwind *behind) {
    auto &windows = jwind_stack();
    // The search for the other window must follow this erase, which invalidates iterators. Moving
    // C behind A in {A, B, C} leaves {A, B}, then inserts before A: {C, A, B}. With no window
    // given, x goes to the end, the front.
    windows.erase(std::remove(windows.begin(), windows.end(), x), windows.end());
    auto at = behind ? std::find(windows.begin(), windows.end(), behind) : windows.end();
    windows.insert(behind ? at : windows.end(), x);
}

// The answer is written even when there is no neighbour, but the error returned then tells the
// caller that the object is null.
qerr answer_neighbour(object *neighbour, qlong *argc, atom **argv) {
    const qerr err = qor::attr_answer_obj(argc, argv, neighbour);
    if (err != QERR_NONE)
        return err;
    return neighbour ? QERR_NONE : QERR_GENERIC;
}

qerr get_next(t_jwind *x, object *, qlong *argc, atom **argv) {
    return answer_neighbour(jwind_getnext(&x->w_ob), argc, argv);
}

qerr get_prev(t_jwind *x, object *, qlong *argc, atom **argv) {
    return answer_neighbour(jwind_getprev(&x->w_ob), argc, argv);
}

qerr refuse(t_jwind *, object *, qlong, atom *) { return QERR_GENERIC; }

// The stack is changed for drawn windows too, so the records keep a matching order for when it is
// needed. toFront(true) also asks for the keyboard focus.
void bringtofront(t_jwind *x) {
    move_in_stack(x, nullptr);
    object_attr_setlong(x, gensym("active"), 1);
    if (x->w_window)
        x->w_window->toFront(true);
}

void sendbehind(t_jwind *x, object *other) {
    t_jwind *y = record(other);
    // A window can't go behind itself: move_in_stack would erase it, fail to find it again and put
    // it at the front.
    if (!y || y == x)
        return;
    move_in_stack(x, y);
    if (x->w_window && y->w_window)
        x->w_window->toBehind(y->w_window);
}

void sendtoback(t_jwind *x) {
    t_jwind *bottom = bottommost();
    if (bottom && bottom != x)
        sendbehind(x, &bottom->w_ob);
}

void sendwindowtoback(t_jwind *x, symbol *, qlong argc, atom *argv) {
    sendtoback(x);
    // The argument is optional; without one the message does the same as sendtoback.
    if (argc > 0 && argv)
        interface_menubar_process(atom_getlong(argv));
}

// Goes to the window in front of x, or from the front one round to the back. With A, B, C from
// front to back, A brings C forward.
void previouswindow(t_jwind *x, symbol *, qlong, atom *) {
    t_jwind *target = record(jwind_getprev(&x->w_ob));
    if (!target)
        target = bottommost();
    if (target)
        bringtofront(target);
}

void nextwindow(t_jwind *x, symbol *, qlong, atom *) {
    // The neighbour is read before x moves, for at the back x would have none behind it. With A in
    // front of B and C, B is noted, A goes to the back and B comes forward.
    t_jwind *target = record(jwind_getnext(&x->w_ob));
    sendtoback(x);
    if (!target)
        target = record(jwind_gettopwindow());
    if (target)
        bringtofront(target);
}

// Brings a window lost on a display that went away back where it is seen.
void movetomainscreen(t_jwind *x) {
    if (!x->w_window)
        return;
    const juce::Rectangle<int> work = QorTopLevelWindow::workAreaFor({});
    if (work.isEmpty())
        return;
    // The offset counts from the work area's corner: an area starting at (0, 25) puts the window
    // at (100, 125).
    x->w_window->setTopLeftPosition(work.getTopLeft().translated(100, 100));
}

// Answers the style bit's value, not 1, so test it against zero. A window not yet made answers 0.
qlong canclose(t_jwind *x) {
    return x->w_window && (x->w_window->getDesktopWindowStyleFlags() &
                           juce::ComponentPeer::windowHasCloseButton)
               ? 128
               : 0;
}

void add_readonly(qorclass *c, const char *name, method getter) {
    object *attr = attr_offset_new(gensym(name), gensym("object"), ATTR_FLAG_NOSET, getter,
                                   qor::as_method(refuse), 0);
    // The attribute is freed here only if the class did not accept it.
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

} // namespace

extern "C" {

object *jwind_getnext(object *window) {
    t_jwind *x = record(window);
    // The stack runs from back to front, so the next window, the one behind, is at the lower
    // index.
    t_jwind *next = drawn(x) ? native_step(x, cocoa_utils_nextwindow) : stack_step(x, -1);
    return next ? &next->w_ob : nullptr;
}

object *jwind_getprev(object *window) {
    t_jwind *x = record(window);
    t_jwind *prev = drawn(x) ? native_step(x, cocoa_utils_prevwindow) : stack_step(x, +1);
    return prev ? &prev->w_ob : nullptr;
}

object *jwind_gettopwindow() {
    // Without a toolkit (headless) there are no native windows to ask.
    const bool toolkit = juce::MessageManager::getInstanceWithoutCreating() != nullptr;
    // Without a toolkit the view is null and the bound 0, so the native walk is skipped and the
    // desktop is not asked for.
    void *view = toolkit ? cocoa_utils_topwindow() : nullptr;
    const int bound = toolkit ? juce::Desktop::getInstance().getNumComponents() + 1 : 0;
    for (int i = 0; view && i < bound; ++i, view = cocoa_utils_nextwindow(view))
        if (t_jwind *x = from_view(view))
            return &x->w_ob;
    // Reached when the native walk found no document window. The search runs from the end of the
    // stack, so the frontmost window that is not drawn wins.
    auto &windows = jwind_stack();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (!drawn(*it))
            return &(*it)->w_ob;
    return nullptr;
}

} // extern "C"

namespace qor {

void jwind_order_initclass(qorclass *c) {
    add_readonly(c, "next", as_method(get_next));
    add_readonly(c, "prev", as_method(get_prev));
    class_addmethod(c, as_method(bringtofront), "bringtofront", 0);
    class_addmethod(c, as_method(sendtoback), "sendtoback", 0);
    // The registered type must agree with the signature: sendbehind takes an object pointer, while
    // the ATOM_GIMME methods take a symbol, a count and atoms.
    class_addmethod(c, as_method(sendbehind), "sendbehind", ATOM_CANT, 0);
    class_addmethod(c, as_method(sendwindowtoback), "sendwindowtoback", ATOM_GIMME, 0);
    class_addmethod(c, as_method(previouswindow), "previouswindow", ATOM_GIMME, 0);
    class_addmethod(c, as_method(nextwindow), "nextwindow", ATOM_GIMME, 0);
    class_addmethod(c, as_method(movetomainscreen), "movetomainscreen", 0);
    class_addmethod(c, as_method(canclose), "canclose", ATOM_CANT, 0);
}

} // namespace qor
