/*
** windows/auxiliary/popup_component.h
** The print object's bubble over its box: a message bubble that takes
** the pointer (so that resting on it keeps it), with a lamp, shown with
** an arrow right at the box and fading out 250 ms after its 1.5 seconds.
*/
#pragma once

#include "graphics/bubbles/my_bubble_message_component.h"

class BoxComponent;

class PopupComponent : public MyBubbleMessageComponent {
public:
    // A temporary window that ignores key presses.
    static constexpr int kDesktopFlags =
        juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses;

    explicit PopupComponent(BoxComponent *box);
    ~PopupComponent() override;

    // Puts the bubble on the desktop the first time, then shows the text
    // beside the box.
    void show(const juce::String &text);
    BoxComponent *getBoxComponent() const;

private:
    // Weak: the box component may go while the bubble shows.
    juce::Component::SafePointer<juce::Component> box_;
};

// What popup_new hands out: the one bubble of a print box, if it lives.
struct Popper {
    juce::WeakReference<juce::Component> popup;
};
