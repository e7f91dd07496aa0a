/*
** tests/support/document_window_harness.h
** A document opened as the user opens it, in a real window on the test's
** own X server: the file goes through the command line's opening path
** (loader, patcher, "vis", view, window), the user's pointer and keys are
** handed to the window's native peer with explicit times, so that the
** toolkit's hit testing, drags and double clicks run as they do for a
** user, and what the window shows is read back from the server.
**
** Nothing waits: the end of each outermost event paints what it made
** dirty, and the harness then makes sure the server holds that painting.
** Make the harness before anything in the process speaks to a display.
*/
#pragma once

#include "support/window_grab.h"
#include "support/x_key_events.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

class PatcherComponent;
class QorTopLevelWindow;

namespace qor::test {

class DocumentWindowHarness {
public:
    DocumentWindowHarness();
    ~DocumentWindowHarness();
    DocumentWindowHarness(const DocumentWindowHarness &) = delete;
    DocumentWindowHarness &operator=(const DocumentWindowHarness &) = delete;

    // False when there is no private display; failure() says why.
    bool ready() const { return grab_.ready() && failure_.empty(); }
    // True when the display could not even be started (a machine without
    // an X server): the caller skips rather than fails.
    bool no_display() const;
    const std::string &failure() const { return failure_.empty() ? grab_.failure() : failure_; }

    // Opens the document at its full path through the command line's
    // opening path; true once its window is shown and painted. A window
    // whose owner is no patcher view (a text editor's) has no patcher and
    // no canvas: view() is its owner then.
    bool open(const std::string &document);

    // Takes a window the program opened itself (a "jwind") as the one the
    // harness drives; true once it is shown and painted. The harness does
    // not free its patcher.
    bool adopt(object *window);

    // The program closed the document itself (the user's close, a
    // "wclose"): the harness no longer holds or frees it.
    void forget() { patcher_ = view_ = window_object_ = nullptr; }

    object *patcher() const { return patcher_; }
    object *view() const { return view_; }
    object *window_object() const { return window_object_; }
    QorTopLevelWindow *window() const;
    PatcherComponent *canvas() const;

    // The window's pixels as the server holds them; empty when none.
    juce::Image pixels();
    // Paints what is pending now (after a change made outside an event).
    bool paint_now();
    // Another window of this process on the same display (a pop-up), its
    // pending painting done first; empty when it is not shown there.
    juce::Image pixels_of(juce::Component &window);

    // The window pixel of a canvas point (patcher coordinates, through the
    // view's zoom and scrolling).
    juce::Point<float> window_point(double x, double y) const;

    // Pointer events at a point of the window (its peer's pixels). Each
    // event moves the harness's clock by step_ms first.
    void move(juce::Point<float> at);
    void press(juce::Point<float> at, juce::ModifierKeys mods = {});
    void drag(juce::Point<float> at, juce::ModifierKeys mods = {});
    void release(juce::Point<float> at, juce::ModifierKeys mods = {});
    void click(juce::Point<float> at, juce::ModifierKeys mods = {});
    // Keys go where the toolkit sends them: the focused component.
    bool key(const juce::KeyPress &key);
    // Keys as the X server sends them to the window, through the toolkit's
    // own key handling (keysyms of X11/keysym.h, X's modifier masks in
    // state). Each event moves the clock by step_ms first; a repeat is the
    // release and press pair the server sends for a held key.
    void x_key(unsigned long keysym, bool down, unsigned int state = 0);
    void x_type(unsigned long keysym, unsigned int state = 0);
    void x_repeat(unsigned long keysym, unsigned int state = 0);

    // Pointer events and key() go to another window of this process (a tool
    // window the document opened) until aimed back with null, or until
    // that window goes.
    void aim(juce::Component *window) { target_ = window; }

    // The clock the events carry, in milliseconds; wait() moves it on, as
    // a user pausing would, without sleeping.
    juce::int64 now() const { return now_; }
    void wait(juce::int64 ms) { now_ += ms; }
    static constexpr juce::int64 step_ms = 10;

private:
    void pointer(juce::Point<float> at, juce::ModifierKeys mods);
    juce::ComponentPeer *peer() const;
    void close();

    WindowGrab grab_;
    XKeyEvents x_keys_; // opened on the grab's display
    std::string failure_;
    juce::Component::SafePointer<juce::Component> target_;
    bool adopted_ = false;
    bool started_ = false;
    object *patcher_ = nullptr;
    object *view_ = nullptr;
    object *window_object_ = nullptr;
    juce::int64 now_ = 100000;
};

} // namespace qor::test
