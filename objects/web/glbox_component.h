/*
** objects/web/glbox_component.h
** The component a "jglbox" places over its owner's box in one patcher
** view: an X11 host window (XEmbed) that the owner draws into itself,
** watching the view's canvas so the owner hears when it shows, hides or
** moves, and handing pointer events on to the box's own component.
*/
#pragma once

#include "qor/object.h"

#include <juce_gui_extra/juce_gui_extra.h>

class GLBoxComponent : public juce::XEmbedComponent, public juce::ComponentMovementWatcher {
public:
    GLBoxComponent(object *glbox, object *view, juce::Component *canvas, juce::Component *box);

    // The host window's X11 id, which the owner draws into.
    unsigned long nativeWindow() { return getHostWindowID(); }

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override;

private:
    template <typename Handler> void pass(const juce::MouseEvent &e, Handler handler);
    void tellOwner(const char *selector);

    object *glbox_;
    object *view_;
    juce::Component::SafePointer<juce::Component> box_;
};
