/*
** graphics/lookandfeel/qor_look_and_feel_buttons.cpp
** Push buttons of the application's look: an outline in the text colour,
** rounded at the ends that are not joined to a neighbour, paler in a
** window that is not active and paler still when disabled.
*/
#include "graphics/lookandfeel/qor_look_and_feel.h"

#include "graphics/lookandfeel/theme_colour.h"

namespace {

bool in_active_window(const juce::Component &c) {
    auto *window = c.findParentComponentOfClass<juce::TopLevelWindow>();
    return window && window->isActiveWindow();
}

} // namespace

// The colour argument is not used: the outline is the theme's text colour.
void QorLookAndFeel::drawButtonBackground(juce::Graphics &g, juce::Button &button,
                                          const juce::Colour &, bool isHighlighted, bool) {
    const float inset = isHighlighted ? 0.5f : 0.0f;
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const float width = float(button.getWidth()) - 2 * inset - (right ? 0.0f : 1.0f);
    const float height = float(button.getHeight()) - 2 * (2.5f + inset);
    juce::Path outline;
    createRoundedPath(outline, 0.5f + inset, 2.5f + inset, width, height, 0.43f * height, !left,
                      !right, !left, !right);
    juce::Colour colour = qor::theme_colour("qorwindow_posttext");
    if (!button.isEnabled())
        colour = colour.withAlpha(0.5f);
    else if (!in_active_window(button))
        colour = colour.withAlpha(0.85f);
    g.setColour(colour);
    g.strokePath(outline, juce::PathStrokeType(isHighlighted ? 2.0f : 1.0f));
}

void QorLookAndFeel::drawButtonText(juce::Graphics &g, juce::TextButton &button,
                                    bool isHighlighted, bool isDown) {
    juce::Colour colour = qor::theme_colour("qorwindow_posttext");
    if (isHighlighted && button.isEnabled())
        colour = colour.brighter(0.1f);
    button.setColour(juce::TextButton::textColourOffId, colour);
    button.setColour(juce::TextButton::textColourOnId, colour);
    juce::LookAndFeel_V1::drawButtonText(g, button, isHighlighted, isDown);
}
