/*
** patcherview/canvas/patcher_keyboard_focus_traverser.cpp
** Tab in a canvas.
*/
#include "patcherview/canvas/patcher_keyboard_focus_traverser.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"

PatcherKeyboardFocusTraverser::PatcherKeyboardFocusTraverser(PatcherComponent *canvas)
    : canvas_(canvas) {}

juce::Component *PatcherKeyboardFocusTraverser::getNextComponent(juce::Component *) {
    return canvas_->getContentComponent();
}

juce::Component *PatcherKeyboardFocusTraverser::getPreviousComponent(juce::Component *) {
    return canvas_;
}

juce::Component *PatcherKeyboardFocusTraverser::getDefaultComponent(juce::Component *) {
    return nullptr;
}
