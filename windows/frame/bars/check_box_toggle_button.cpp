/*
** windows/frame/bars/check_box_toggle_button.cpp
** The program's check box: its square, cross and label.
*/
#include "windows/frame/bars/check_box_toggle_button.h"

#include "graphics/lookandfeel/theme_colour.h"
#include "qor/symbol.h"

// Draws the check box by hand from the font height, the toggle state and a named theme colour. The
// setters store a value and repaint; the colour itself is looked up at each paint.
CheckBoxToggleButton::CheckBoxToggleButton(const juce::String &label)
    : juce::ToggleButton(label), colour_name_(gensym("")) {}

void CheckBoxToggleButton::setFont(const juce::Font &font) {
    font_ = font;
    repaint();
}

void CheckBoxToggleButton::setColourName(symbol *name) {
    // Null becomes the empty symbol, so paintButton can read the name without a test.
    colour_name_ = name ? name : gensym("");
    repaint();
}

void CheckBoxToggleButton::paintButton(juce::Graphics &g, bool, bool) {
    const float h = float(getHeight()), w = float(getWidth());
    const float fh = font_.getHeight();
    // With font height 15 and button height 20, s is 12 and t is 4: the box spans x 4 to 16 and
    // the cross 7 to 13.
    const float s = fh - 3.0f, t = (h - s) * 0.5f;
    juce::Colour colour = qor::theme_colour(colour_name_->name);
    if (!isEnabled())
        colour = colour.withMultipliedAlpha(0.5f);
    g.setColour(colour);
    g.drawRect(juce::Rectangle<float>(4.0f, t, s, s), 1.0f);
    if (getToggleState()) {
        g.drawLine(7.0f, t + 3.0f, s + 1.0f, t + s - 3.0f, 2.0f);
        g.drawLine(7.0f, t + s - 3.0f, s + 1.0f, t + 3.0f, 2.0f);
    }
    g.setFont(font_);
    g.drawText(getButtonText(), juce::Rectangle<float>(fh + 7.0f, 0.0f, w - (s + 8.5f), h),
               juce::Justification::centredLeft, true);
}
