// Showing a component on the private display and reading back the pixels
// the server holds for its window. The painting of a window reaches the
// server after the paint callback returns, so one paint is not enough to
// read: the window is painted a second time, which the UI library starts
// only once the server has taken the first. A window the process shows
// itself is painted on demand instead: the UI library's connection is
// synchronised with the server, which then holds the painting and has
// told the library so.
//
// The UI library's own X headers and its window system: the settling
// reaches its connection to the server.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "support/window_grab.h"
#include "support/window_settle.h"

#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace juce {
// The message loop's own step.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace qor::test {

// The window: the shown component fills it; each paint is counted once
// the component has painted.
class WindowGrab::Host : public juce::Component {
public:
    explicit Host(juce::Component &shown) {
        setOpaque(true);
        addAndMakeVisible(shown);
        shown.setTopLeftPosition(0, 0);
        setBounds(0, 0, shown.getWidth(), shown.getHeight());
    }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::black); }
    void paintOverChildren(juce::Graphics &) override { ++painted; }
    int painted = 0;
};

namespace {

// A bound only a fault reaches: a window on an idle private server is
// painted within milliseconds.
constexpr auto PAINT_BOUND = std::chrono::seconds(20);

Display *display_of(void *x) { return static_cast<Display *>(x); }

::Window window_of(juce::Component &c) {
    return ::Window(reinterpret_cast<uintptr_t>(c.getPeer()->getNativeHandle()));
}

int s_x_errors = 0;
int count_x_error(Display *, XErrorEvent *) {
    ++s_x_errors;
    return 0;
}

// True when the window is one of the server's: the UI library may speak
// to another display, opened before the private one started.
bool on_server(Display *x, ::Window window) {
    XSync(x, False);
    s_x_errors = 0;
    auto *previous = XSetErrorHandler(count_x_error);
    XWindowAttributes attributes;
    const Status found = XGetWindowAttributes(x, window, &attributes);
    XSync(x, False);
    XSetErrorHandler(previous);
    return found != 0 && s_x_errors == 0;
}

// One channel of an X pixel by its mask, as 8 bits.
juce::uint8 channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long max = mask >> shift;
    return juce::uint8(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

WindowGrab::WindowGrab() {
    if (!display_.started()) {
        failure_ = display_.failure();
        return;
    }
    ui_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    x_ = XOpenDisplay(display_.name().c_str());
    if (!x_)
        failure_ = "cannot read from the private display " + display_.name();
}

WindowGrab::~WindowGrab() {
    if (host_) {
        host_->removeFromDesktop();
        host_->removeAllChildren();
        host_.reset();
    }
    ui_.reset(); // the library closes its connection before the server stops
    if (x_)
        XCloseDisplay(display_of(x_));
}

int WindowGrab::paints() const { return host_ ? host_->painted : 0; }

bool WindowGrab::pump_until_painted(int count) {
    const auto end = std::chrono::steady_clock::now() + PAINT_BOUND;
    while (host_->painted < count) {
        if (std::chrono::steady_clock::now() > end) {
            failure_ = "the window was not painted";
            return false;
        }
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool WindowGrab::show(juce::Component &component) {
    if (!ready())
        return false;
    host_ = std::make_unique<Host>(component);
    host_->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    host_->setVisible(true);
    juce::ComponentPeer *peer = host_->getPeer();
    if (!peer || !on_server(display_of(x_), window_of(*host_))) {
        failure_ = "the window is not on the private display: the UI library spoke to another "
                   "display first (grab before any other window of this process)";
        return false;
    }
    if (peer->getPlatformScaleFactor() != 1.0) {
        failure_ = "the window does not map component pixels one to one";
        return false;
    }
    if (!pump_until_painted(1))
        return false;
    host_->repaint();
    return pump_until_painted(2);
}

namespace {

// The pixels the server holds for a window, opaque.
juce::Image read_window(Display *x, ::Window window, int w, int h) {
    XSync(x, False);
    XImage *ximage = XGetImage(x, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!ximage)
        return {};
    juce::Image out(juce::Image::ARGB, w, h, false);
    for (int row = 0; row < h; row++)
        for (int column = 0; column < w; column++) {
            const unsigned long p = XGetPixel(ximage, column, row);
            out.setPixelAt(column, row,
                           juce::Colour(channel(p, ximage->red_mask),
                                        channel(p, ximage->green_mask),
                                        channel(p, ximage->blue_mask), juce::uint8(255)));
        }
    XDestroyImage(ximage);
    return out;
}

} // namespace

juce::Image WindowGrab::pixels() {
    if (!host_ || !x_)
        return {};
    return read_window(display_of(x_), window_of(*host_), host_->getWidth(), host_->getHeight());
}

void WindowGrab::settle() { settle_windows(); }

bool WindowGrab::on_private_display(juce::Component &window) {
    if (!ready() || !window.getPeer() || !on_server(display_of(x_), window_of(window))) {
        failure_ = "the window is not on the private display: the UI library spoke to another "
                   "display first";
        return false;
    }
    return true;
}

bool WindowGrab::paint_now(juce::Component &window) {
    if (!on_private_display(window))
        return false;
    settle();
    window.getPeer()->performAnyPendingRepaintsNow();
    settle();
    return true;
}

juce::Image WindowGrab::pixels_of(juce::Component &window) {
    if (!on_private_display(window))
        return {};
    settle();
    return read_window(display_of(x_), window_of(window), window.getWidth(), window.getHeight());
}

} // namespace qor::test
