/*
** graphics/clipped/clipped_to_path_peer.cpp
** The proxy peer: everything a window would do is the clipped
** component's, or its window's.
*/
#include "graphics/clipped/clipped_to_path_peer.h"

#include "graphics/clipped/clipped_to_path_component.h"

ClippedToPathPeer::ClippedToPathPeer(juce::Component &holder, ClippedToPathComponent &owner)
    : juce::ComponentPeer(holder, 0), owner_(owner) {}

ClippedToPathPeer::~ClippedToPathPeer() = default;

juce::Rectangle<int> ClippedToPathPeer::getBounds() const { return owner_.getScreenBounds(); }

juce::Point<float> ClippedToPathPeer::localToGlobal(juce::Point<float> p) {
    return owner_.localPointToGlobal(p);
}

juce::Point<float> ClippedToPathPeer::globalToLocal(juce::Point<float> p) {
    return owner_.getLocalPoint(nullptr, p);
}

bool ClippedToPathPeer::contains(juce::Point<int> localPos, bool) const {
    return owner_.hitTest(localPos.x, localPos.y);
}

juce::ComponentPeer::OptionalBorderSize ClippedToPathPeer::getFrameSizeIfPresent() const {
    return OptionalBorderSize{juce::BorderSize<int>()};
}

// The content lies in the holder, not in the clipped component: focus in
// either counts. And the toolkit hands a component the focus only once its
// peer says it is focused, so the window holding the clipped component
// being focused counts too, or the content could never take it.
bool ClippedToPathPeer::isFocused() const {
    if (owner_.hasKeyboardFocus(true) || component.hasKeyboardFocus(true))
        return true;
    juce::ComponentPeer *window = owner_.getPeer();
    return window != nullptr && window->isFocused();
}

void ClippedToPathPeer::grabFocus() {
    if (juce::ComponentPeer *window = owner_.getPeer())
        window->grabFocus();
}

// The window's peer would be asked, but the toolkit keeps that request to
// itself, and an X window needs none: typed text arrives as key events
// through the focus, which grabFocus hands to the window.
void ClippedToPathPeer::textInputRequired(juce::Point<int>, juce::TextInputTarget &) {}

void ClippedToPathPeer::repaint(const juce::Rectangle<int> &area) { owner_.repaint(area); }

// Outside a window the software renderer is all there is.
juce::StringArray ClippedToPathPeer::getAvailableRenderingEngines() {
    if (juce::ComponentPeer *window = owner_.getPeer())
        return window->getAvailableRenderingEngines();
    return juce::StringArray("Software Renderer");
}
