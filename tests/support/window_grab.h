#pragma once
// What a user sees of a component: it is shown in a desktop window on the
// test's own X server (support/private_display.h), the message loop runs
// until the window has been painted and the server holds that painting,
// and its pixels are read back from the server. Make one before anything
// in the process speaks to a display through the UI library: the library
// keeps the first display it opens until it shuts down.

#include "support/private_display.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace qor::test {

class WindowGrab {
public:
    WindowGrab();
    ~WindowGrab();
    WindowGrab(const WindowGrab &) = delete;
    WindowGrab &operator=(const WindowGrab &) = delete;

    // False when there is no private display or the UI library already
    // speaks to another one; failure() says why.
    bool ready() const { return failure_.empty(); }
    const std::string &failure() const { return failure_; }

    // Shows the component at its size in a window at the screen's origin
    // and runs the message loop until the window is painted and the server
    // has it. False at a bound only a fault reaches (failure() says which).
    bool show(juce::Component &component);
    // How many times the window has been painted.
    int paints() const;
    // The window's pixels as the server holds them (opaque), or an empty
    // image when none is shown or the server does not answer.
    juce::Image pixels();

    // Windows this process shows itself (a document's window): paint_now()
    // paints what is pending in the window at once and returns when the
    // server holds that painting; pixels_of() reads what the server holds.
    // Both answer false or an empty image for a window that is not on the
    // private display.
    bool paint_now(juce::Component &window);
    juce::Image pixels_of(juce::Component &window);
    // Returns once the server has taken everything the UI library sent it,
    // the painting of every window included, so that the next paint is not
    // held back waiting for the previous one.
    void settle();

private:
    class Host;
    bool pump_until_painted(int count);
    bool on_private_display(juce::Component &window);

    PrivateDisplay display_;
    std::string failure_;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> ui_;
    std::unique_ptr<Host> host_;
    void *x_ = nullptr; // our own connection to the server, for reading
};

} // namespace qor::test
