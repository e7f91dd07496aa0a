/*
** windows/frame/bars/close_button.cpp
** The round close button: a filled disc and a thin cross.
*/
#include "windows/frame/bars/close_button.h"

#include "graphics/lookandfeel/theme_colour.h"

CloseButton::CloseButton(const juce::String &name) : juce::Button(name) {
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setBroughtToFrontOnMouseClick(false);
}

void CloseButton::setColours(juce::Colour, juce::Colour, juce::Colour) { repaint(); }

void CloseButton::paintButton(juce::Graphics &g, bool, bool) {
    const float w = float(getWidth()), h = float(getHeight());
    juce::Path disc;
    disc.addEllipse(0.0f, 0.0f, w, h);
    disc.setUsingNonZeroWinding(false);
    g.setColour(qor::theme_colour("toolbar_enabled_off"));
    g.fillPath(disc);
    const float i = 0.3f * w;
    g.setColour(qor::theme_colour("toolbar_background_active"));
    g.drawLine(i, i, w - i, h - i, 1.0f);
    g.drawLine(w - i, i, i, h - i, 1.0f);
}
