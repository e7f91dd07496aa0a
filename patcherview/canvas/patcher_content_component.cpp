/*
** patcherview/canvas/patcher_content_component.cpp
** What the viewport of a canvas scrolls.
*/
#include "patcherview/canvas/patcher_content_component.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_keyboard_focus_traverser.h"

PatcherContentComponent::PatcherContentComponent(PatcherComponent *canvas) : canvas_(canvas) {
    setWantsKeyboardFocus(true);
    setFocusContainerType(FocusContainerType::keyboardFocusContainer);
}

PatcherContentComponent::~PatcherContentComponent() = default;

void PatcherContentComponent::mouseMove(const juce::MouseEvent &) {}
void PatcherContentComponent::mouseEnter(const juce::MouseEvent &) {}
void PatcherContentComponent::mouseExit(const juce::MouseEvent &) {}
void PatcherContentComponent::mouseDown(const juce::MouseEvent &) {}
void PatcherContentComponent::mouseDrag(const juce::MouseEvent &) {}
void PatcherContentComponent::mouseUp(const juce::MouseEvent &) {}
void PatcherContentComponent::mouseDoubleClick(const juce::MouseEvent &) {}
bool PatcherContentComponent::keyPressed(const juce::KeyPress &) { return false; }
bool PatcherContentComponent::keyStateChanged(bool) { return false; }
void PatcherContentComponent::focusGained(FocusChangeType) {}
void PatcherContentComponent::focusLost(FocusChangeType) {}
juce::String PatcherContentComponent::getTooltip() { return {}; }

std::unique_ptr<juce::ComponentTraverser> PatcherContentComponent::createKeyboardFocusTraverser() {
    return std::make_unique<PatcherKeyboardFocusTraverser>(canvas_);
}

void PatcherContentComponent::paint(juce::Graphics &g) { g.fillAll(juce::Colours::white); }
void PatcherContentComponent::paintOverChildren(juce::Graphics &) {}
void PatcherContentComponent::paintGridWithTiledImage(juce::Graphics &) {}
void PatcherContentComponent::makeGridBrushImageCurrent() {}
