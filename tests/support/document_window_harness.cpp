/*
** tests/support/document_window_harness.cpp
** A document in a real window: opened through the command line's path,
** driven through the window's native peer, read back from the server.
*/
#include "support/document_window_harness.h"

#include "files/files_entries.h"
#include "files/formats/filekind_internal.h"
#include "patcher/patcher_entries.h"
#include "platform/x11/x_connection.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/patcherview_entries.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/patcherview_toolkit.h"
#include "runtime/startup/startup_internal.h"
#include "windows/frame/bars/mouse_hider.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/fileformat.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/startup.h"

namespace qor::test {

namespace {

QorTopLevelWindow *native_of(object *window) {
    return window ? reinterpret_cast<t_jwind *>(window)->w_window : nullptr;
}

} // namespace

DocumentWindowHarness::DocumentWindowHarness() {
    if (!grab_.ready())
        return;
    if (patcherview_toolkit_running()) {
        failure_ = "the toolkit already runs on another display";
        return;
    }
    // What start-up makes before the first document opens: the file
    // formats, the patcher interface with its views and windows, and the
    // built-in classes that documents' boxes name.
    fileformat_init();
    jpatcher_api_init();
    internals_initclass();
    started_ = true;
}

DocumentWindowHarness::~DocumentWindowHarness() {
    close();
    if (!started_)
        return;
    // What the document's end left queued (an inspector that frees its
    // own patcher later) runs while the toolkit that made its components
    // is still here: after it, their timers would reach a new one.
    for (int i = 0; i < 20; ++i)
        sched_dequeue();
    // Typing hides the pointer through the process's own connection, which
    // then speaks to this display: show the pointer and let that connection
    // go while the display is still there, so that later tests open theirs
    // afresh on the display they run on.
    delete MouseHider::getInstance();
    qor::platform::x_connection_use_display("");
    patcherview_uninitjuce();
    fileformat_shutdown();
    filekind_shutdown();
}

bool DocumentWindowHarness::no_display() const {
    return grab_.failure().rfind("Xvfb could not be started", 0) == 0;
}

void DocumentWindowHarness::close() {
    // A window without a patcher (a text editor's) goes with its owner.
    if (!adopted_ && (patcher_ || view_))
        object_free(patcher_ ? patcher_ : view_);
    adopted_ = false;
    patcher_ = view_ = window_object_ = nullptr;
}

bool DocumentWindowHarness::open(const std::string &document) {
    if (!ready())
        return false;
    close();
    const qlong before = jwind_getcount();
    process_command_line({document});
    if (jwind_getcount() != before + 1) {
        failure_ = "no window opened for " + document;
        return false;
    }
    window_object_ = jwind_getat(before); // the window just made, drawn or not
    patcher_ = jwind_getpatcher(window_object_);
    view_ = reinterpret_cast<t_jwind *>(window_object_)->w_assoc;
    if (!view_ || !window()) {
        failure_ = "the window of " + document + " shows no view";
        return false;
    }
    return paint_now();
}

bool DocumentWindowHarness::adopt(object *window) {
    if (!ready() || !window)
        return false;
    close();
    window_object_ = window;
    patcher_ = jwind_getpatcher(window);
    view_ = reinterpret_cast<t_jwind *>(window)->w_assoc;
    adopted_ = true;
    if (!view_ || !this->window()) {
        failure_ = "the window shows no view";
        return false;
    }
    return paint_now();
}

QorTopLevelWindow *DocumentWindowHarness::window() const { return native_of(window_object_); }

PatcherComponent *DocumentWindowHarness::canvas() const {
    return view_ && patcher_ ? reinterpret_cast<patcherview *>(view_)->v_component : nullptr;
}

juce::Point<float> DocumentWindowHarness::window_point(double x, double y) const {
    PatcherComponent *c = canvas();
    if (!c)
        return {};
    int wx = 0, wy = 0;
    c->canvasToComponentPosition(c, x, y, wx, wy);
    return c->getScreenPosition().toFloat() + juce::Point<float>(float(wx), float(wy)) -
           c->getTopLevelComponent()->getScreenPosition().toFloat();
}

juce::ComponentPeer *DocumentWindowHarness::peer() const {
    if (juce::Component *other = target_.getComponent())
        return other->getPeer();
    return window() ? window()->getPeer() : nullptr;
}

bool DocumentWindowHarness::paint_now() {
    if (!window() || !grab_.paint_now(*window())) {
        failure_ = window() ? grab_.failure() : "no window";
        return false;
    }
    return true;
}

juce::Image DocumentWindowHarness::pixels_of(juce::Component &other) {
    return grab_.paint_now(other) ? grab_.pixels_of(other) : juce::Image();
}

juce::Image DocumentWindowHarness::pixels() {
    return window() ? grab_.pixels_of(*window()) : juce::Image();
}

// The server has taken the last painting before the event, so the paint
// at the event's end is not held back; and it holds that paint after.
void DocumentWindowHarness::pointer(juce::Point<float> at, juce::ModifierKeys mods) {
    juce::ComponentPeer *p = peer();
    if (!p)
        return;
    now_ += step_ms;
    grab_.settle();
    p->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                        juce::MouseInputSource::defaultPressure, 0.0f, now_);
    grab_.settle();
}

void DocumentWindowHarness::move(juce::Point<float> at) { pointer(at, {}); }

void DocumentWindowHarness::press(juce::Point<float> at, juce::ModifierKeys mods) {
    pointer(at, mods.withoutMouseButtons());
    pointer(at, mods.withFlags(juce::ModifierKeys::leftButtonModifier));
}

void DocumentWindowHarness::drag(juce::Point<float> at, juce::ModifierKeys mods) {
    pointer(at, mods.withFlags(juce::ModifierKeys::leftButtonModifier));
}

void DocumentWindowHarness::release(juce::Point<float> at, juce::ModifierKeys mods) {
    pointer(at, mods.withoutMouseButtons());
}

void DocumentWindowHarness::click(juce::Point<float> at, juce::ModifierKeys mods) {
    press(at, mods);
    release(at, mods);
}

bool DocumentWindowHarness::key(const juce::KeyPress &key) {
    juce::ComponentPeer *p = peer();
    if (!p)
        return false;
    now_ += step_ms;
    grab_.settle();
    const bool used = p->handleKeyPress(key);
    grab_.settle();
    return used;
}

} // namespace qor::test

namespace qor::test {

void DocumentWindowHarness::x_key(unsigned long keysym, bool down, unsigned int state) {
    if (!window())
        return;
    now_ += step_ms;
    grab_.settle();
    x_keys_.send(*window(), keysym, down, static_cast<unsigned long>(now_), state);
}

void DocumentWindowHarness::x_type(unsigned long keysym, unsigned int state) {
    x_key(keysym, true, state);
    x_key(keysym, false, state);
}

void DocumentWindowHarness::x_repeat(unsigned long keysym, unsigned int state) {
    if (!window())
        return;
    now_ += step_ms;
    grab_.settle();
    x_keys_.repeat(*window(), keysym, static_cast<unsigned long>(now_), state);
}

} // namespace qor::test
