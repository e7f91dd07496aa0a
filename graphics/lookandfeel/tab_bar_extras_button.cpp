/*
** graphics/lookandfeel/tab_bar_extras_button.cpp
** The tab bar's button for the tabs that do not fit, drawn in the tab
** text colour: darker while pressed, so that the press shows before the
** menu does.
*/
#include "graphics/lookandfeel/tab_bar_extras_button.h"

#include "graphics/lookandfeel/theme_colour.h"

TabBarExtrasButton::TabBarExtrasButton() : juce::Button("tabs") { setWantsKeyboardFocus(false); }

void TabBarExtrasButton::paintButton(juce::Graphics &g, bool isHighlighted, bool isDown) {
    const juce::Rectangle<float> r = getLocalBounds().toFloat().reduced(getHeight() * 0.25f);
    juce::Colour colour = qor::theme_colour("patcher_tab_text_active");
    if (isDown)
        colour = colour.darker(0.5f);
    else if (isHighlighted)
        colour = colour.brighter(0.2f);
    juce::Path chevrons;
    const float half = r.getWidth() / 2.0f;
    for (float x : {r.getX(), r.getX() + half}) {
        chevrons.startNewSubPath(x, r.getY());
        chevrons.lineTo(x + half, r.getCentreY());
        chevrons.lineTo(x, r.getBottom());
    }
    g.setColour(colour);
    g.strokePath(chevrons, juce::PathStrokeType(1.5f));
}
