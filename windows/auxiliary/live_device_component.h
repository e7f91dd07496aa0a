/*
** windows/auxiliary/live_device_component.h
** What a host device window shows: the device's view (its frame) cut to
** the part of the device the host shows, in a desktop window embedded
** into the host's native window. Keys stay with the device: none goes on
** to the host.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LiveDeviceComponent : public juce::Component {
public:
    // The window object ("livewind") and the view it shows; neither owned.
    LiveDeviceComponent(object *window, object *view);
    ~LiveDeviceComponent() override;

    void paint(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;

    // The view's zoom becomes the window object's "scalefactor"; with all
    // eight "devicerects" this component shows the visible part and the
    // content is shifted by the scroll offset.
    void updateDeviceRects();
    // Shows the view's component embedded into the native window (an X
    // window id as a pointer); a second call first undoes the first.
    void makeVisible(void *nativeWindow);
    void makeInvisible();
    // The view's "bgcolor" at full alpha; white when it cannot be read.
    juce::Colour getOwnerBackgroundColor() const;

    juce::Component *getContent() const { return content_.getComponent(); }
    // The view is freed before the window object when its patcher goes.
    void forgetView() { view_ = nullptr; }

private:
    object *window_;
    object *view_;
    juce::Component::SafePointer<juce::Component> content_;
    bool updating_ = false;
};

// The desktop window that holds a device component inside the host's
// window: it keeps the component at (0, 0) and takes the component's
// moves and sizes as its own place in the host window, and goes away
// once the component is hidden or deleted.
class LiveDeviceCompHolder : public juce::Component, private juce::ComponentListener {
public:
    explicit LiveDeviceCompHolder(juce::Component *held);
    ~LiveDeviceCompHolder() override;

    // Places the holder in the host window at the remembered bounds (the
    // host's top-left origin, as the display gives it).
    void preReposition(void *parentWindow);
    void reposition();

    juce::Rectangle<int> getHeldBounds() const { return held_bounds_; }
    // A key no component of the device took still ends here.
    bool keyPressed(const juce::KeyPress &) override { return true; }
    bool keyStateChanged(bool) override { return true; }

private:
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void componentVisibilityChanged(juce::Component &c) override;
    void componentBeingDeleted(juce::Component &c) override;
    void leave();

    juce::Component *held_;
    juce::Rectangle<int> held_bounds_;
    bool repositioning_ = false;
};
