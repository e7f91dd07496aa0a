/*
** graphics/lookandfeel/dummy_button.cpp
** A button that never clicks and paints nothing.
*/
#include "graphics/lookandfeel/dummy_button.h"

// Replaces the base button's pointer, command-message and paint handlers with empty bodies that
// never call the base, so its own handling of them does not run.
DummyButton::DummyButton(const juce::String &name) : juce::Button(name) {}

void DummyButton::mouseMove(const juce::MouseEvent &) {}

void DummyButton::mouseDown(const juce::MouseEvent &) {}

void DummyButton::mouseDrag(const juce::MouseEvent &) {}

void DummyButton::mouseUp(const juce::MouseEvent &) {}

void DummyButton::handleCommandMessage(int) {}

void DummyButton::paintButton(juce::Graphics &, bool, bool) {}
