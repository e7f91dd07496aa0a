/*
** windows/wind/qor_top_level_window_rebuild.cpp
** The native window's style and its rebuild. The style bits a document
** window adds (drop shadow, floating, no title bar, HUD) exist only when
** the native window is made, so each change of a window flag makes it
** anew: hidden, taken off the desktop, its title bar set up while it is
** off (the toolkit's setters then leave the rebuild to us), put back and
** shown as it was, and told to lay its content out again.
*/
#include "windows/wind/qor_top_level_window.h"

#include "platform/x11/window_manager_hints.h"

#include "qor/message.h"
#include "qor/symbol.h"

#include <cstdint>

int QorTopLevelWindow::getDesktopWindowStyleFlags() const {
    int flags = juce::DocumentWindow::getDesktopWindowStyleFlags();
    if (floating_)
        flags |= floatingStyle;
    flags |= noTitleBar_ ? noTitleBarStyle | dropShadowStyle : dropShadowStyle;
    if (hud_)
        flags |= hudStyle;
    return flags;
}

bool QorTopLevelWindow::showsTitleBar() const { return isUsingNativeTitleBar(); }

// Floating and HUD windows are utility windows kept above the documents;
// the window manager reads that as the window is mapped.
void QorTopLevelWindow::applyWindowManagerHints() {
    juce::ComponentPeer *peer = getPeer();
    if (peer && (floating_ || hud_))
        qor::platform::set_window_floating(
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(peer->getNativeHandle())), true);
}

// Zoom needs a resizable window: there is nothing to zoom otherwise.
void QorTopLevelWindow::applyTitleBarStyle() {
    if (noTitleBar_ || isFullScreen()) {
        setUsingNativeTitleBar(false);
        setTitleBarButtonsRequired(0, false);
        return;
    }
    setUsingNativeTitleBar(true);
    int buttons = 0;
    if (closeButton_)
        buttons |= closeButton;
    if (zoomButton_ && isResizable())
        buttons |= maximiseButton;
    if (minimiseButton_)
        buttons |= minimiseButton;
    setTitleBarButtonsRequired(buttons, false);
}

void QorTopLevelWindow::recreateDesktopWindow() {
    if (!isOnDesktop())
        return;
    if (deferringRebuilds_) {
        rebuildPending_ = true;
        return;
    }
    const juce::Rectangle<int> place = getBounds();
    const bool visible = isVisible();
    if (owner_)
        object_method(owner_, gensym("recreate_invis"));
    setVisible(false);
    const bool fullscreen = isFullScreen();
    if (fullscreen)
        setReallyFullScreen(false);
    removeFromDesktop();
    updateBackgroundColor();
    applyTitleBarStyle();
    addToDesktop(getDesktopWindowStyleFlags());
    applyWindowManagerHints();
    // A new native window, framed anew: shown where the old one stood.
    if (visible)
        takePlaceInFrame(place, getWindowManagerFrame());
    setVisible(visible);
    // The window manager takes a window into full screen only once mapped.
    if (fullscreen)
        setReallyFullScreen(true);
    if (showsTitleBar() && !isFullScreen() && !floating_)
        setProxyIcon();
    if (owner_)
        object_method(owner_, gensym("recreate_vis"));
    setBounds(place.getX() + 1, place.getY() + 1, place.getWidth() + 1, place.getHeight() + 1);
    setBounds(place);
}

void QorTopLevelWindow::setDeferringRebuilds(bool on) {
    deferringRebuilds_ = on;
    if (on || !rebuildPending_)
        return;
    rebuildPending_ = false;
    recreateDesktopWindow();
}

bool QorTopLevelWindow::isFullScreen() const {
    const juce::ComponentPeer *peer = getPeer();
    return peer && (peer->isFullScreen() || peer->isKioskMode());
}

// Full screen is the window manager's to give: it answers through the
// window's state, which the toolkit reports back (fullScreenChanged).
void QorTopLevelWindow::setReallyFullScreen(bool on) {
    if (juce::ComponentPeer *peer = getPeer())
        qor::platform::request_window_fullscreen(
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(peer->getNativeHandle())), on);
}
