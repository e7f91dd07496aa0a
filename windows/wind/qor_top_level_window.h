/*
** windows/wind/qor_top_level_window.h
** The native window behind a window object: it shows its owner's content
** component over the whole window under the native title bar, opens new
** windows on a cascade of six places, rebuilds its native window once per
** change (or batch of changes) of its window flags, reflects the owner's
** title and dirty state, follows activation and full screen, and keeps
** itself on the screens. The installed menu bar shows at its top
** (windows/menubar/). Main thread only.
**
** Full screen and the floating, title-bar-less and HUD styles come from
** the toolkit patch series and the window-manager hints of platform/: the
** toolkit tells a component when the window manager puts its window into
** full screen or takes it out (fullScreenChanged), and the floating and
** HUD bits become a utility window kept above the others. The toolkit's
** own rebuild is not virtual: recreateDesktopWindow here hides it, and
** every flag setter runs while the window is off the desktop, so that the
** toolkit never rebuilds the native window a second time.
*/
#pragma once

#include "windows/wind/patcher_bounds_constrainer.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

extern "C" {
/* While set, windows do not come to the front on a mouse click. */
extern qlong g_qor_activelock;
/* 1 while a window's title is being set: the menu update then leaves the
   active window's menus as they are. */
extern qlong g_qor_inside_titleset;
}

class QorTopLevelWindow : public juce::DocumentWindow, private juce::AsyncUpdater {
public:
    // Style bits this window adds to the toolkit's document-window flags.
    enum StyleFlags {
        dropShadowStyle = 256,
        floatingStyle = 2048,
        noTitleBarStyle = 4096,
        hudStyle = 8192
    };
    // Size limits of every document window.
    static constexpr int minimumSize = 50;
    static constexpr int maximumSize = 32768;
    // The cascade slot of a window that holds none.
    static constexpr int noCascadeSlot = 127;
    // The menu bar's height when the window shows one.
    static constexpr int menuBarHeight = 24;

    // On the desktop at its cascade place, 800 x 600, hidden until
    // makeVisible; neither pointer is owned.
    QorTopLevelWindow(object *windowobject, object *owner);
    ~QorTopLevelWindow() override;

    object *getWindowObject() const { return window_; }
    object *getOwner() const { return owner_; }
    int getCascadeSlot() const { return cascade_; }
    PatcherBoundsConstrainer &getPatcherConstrainer() { return constrainer_; }

    void setName(const juce::String &title) override;
    void paint(juce::Graphics &g) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void resized() override;
    void moved() override;
    void broughtToFront() override;
    void fullScreenChanged(bool entered) override;
    void activeWindowStatusChanged() override;
    int getDesktopWindowStyleFlags() const override;
    void recreateDesktopWindow();
    juce::BorderSize<int> getBorderThickness() override;
    void closeButtonPressed() override;

    // Whether the user is resizing the window by hand now: the last resize
    // was none of the window's own (its setBounds, an animation of its
    // bounds) and came while a mouse button was down, which still is.
    bool isUserSizing() const;
    // The window's own bounds changes; they hide the toolkit's, which are
    // not virtual, so that a change made through this class is marked.
    void setBounds(juce::Rectangle<int> bounds);
    void setBounds(int x, int y, int width, int height);
    // Set around an animation of the window's bounds that its content
    // started (the desktop animator's own are seen without it).
    void setAnimatingBounds(bool on) { animatingBounds_ = on; }

    // The menu bar counts as decoration, as the native title bar does:
    // window bounds set or answered for others are those of the content
    // below it, so that a saved rectangle is the same with or without it.
    juce::BorderSize<int> getDecoration() const;
    juce::Rectangle<int> getContentBounds() const;
    void setContentBounds(juce::Rectangle<int> content);
    // Shows the installed menu bar when the window wants one ("hasmenu"),
    // hides it otherwise, and listens for the installed key mappings; the
    // content stays where it is.
    void updateMenuBar();

    // The frame the window manager draws around the window (left, top,
    // right, bottom), asked of the manager before the window is first
    // shown; none without a manager or a title bar.
    juce::BorderSize<int> getWindowManagerFrame() const;
    // The work area of the display that holds most of the bounds (the
    // main display's for empty bounds): the display less the window
    // manager's panels.
    static juce::Rectangle<int> workAreaFor(juce::Rectangle<int> bounds);
    // The rectangle moved into the area, and cut to it where it is larger.
    static juce::Rectangle<int> keepInside(juce::Rectangle<int> outer, juce::Rectangle<int> area);

    void updateDirty();
    void updateTitle();
    // The first showing also places the window wholly inside its work
    // area, frame and all; later ones leave it where it is.
    void makeVisible();
    void makeInvisible();
    void updateComponent();
    void moveIfOffDisplay();
    bool isFullScreen() const;
    void setReallyFullScreen(bool on);
    void setProxyIcon();
    void updateBackgroundColor();
    juce::Colour getOwnerBackgroundColor() const;

    // The window flags. Each setter only stores; the caller rebuilds
    // (recreateDesktopWindow), or lets a batch rebuild once at its end.
    bool isFloating() const { return floating_; }
    bool hasNoTitleBar() const { return noTitleBar_; }
    bool isHUD() const { return hud_; }
    bool hasZoomButton() const { return zoomButton_; }
    bool hasCloseButton() const { return closeButton_; }
    bool hasMinimiseButton() const { return minimiseButton_; }
    void setFloating(bool on) { floating_ = on; }
    void setNoTitleBar(bool on) { noTitleBar_ = on; }
    void setHUD(bool on) { hud_ = on; }
    void setHasZoomButton(bool on) { zoomButton_ = on; }
    void setHasCloseButton(bool on) { closeButton_ = on; }
    void setHasMinimiseButton(bool on) { minimiseButton_ = on; }
    // Around a batch of flag changes: rebuilds asked for meanwhile wait,
    // and ending the batch rebuilds once when any was asked for.
    void setDeferringRebuilds(bool on);

private:
    void handleAsyncUpdate() override;
    void takeCascadePlace();
    void releaseCascadeSlot();
    void placeOnScreen();
    void takePlaceInFrame(juce::Rectangle<int> place, juce::BorderSize<int> frame);
    bool showsTitleBar() const;
    void applyTitleBarStyle();
    void applyWindowManagerHints();
    void notifyActivation(bool active);
    void noteResizeOrigin();

    object *window_;
    object *owner_;
    PatcherBoundsConstrainer constrainer_;
    int cascade_ = noCascadeSlot;
    bool edited_ = false;
    bool floating_ = false;
    bool noTitleBar_ = false;
    bool zoomButton_ = true, closeButton_ = true, minimiseButton_ = true;
    bool rebuildPending_ = false;
    bool deferringRebuilds_ = false;
    bool hud_ = false;
    int ownBounds_ = 0;
    bool animatingBounds_ = false;
    bool userSizing_ = false;
    bool everShown_ = false;
    int placing_ = 0;
};
