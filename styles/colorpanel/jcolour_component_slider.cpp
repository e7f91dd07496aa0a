/*
** styles/colorpanel/jcolour_component_slider.cpp
** A channel slider's text in the picker's number format.
*/
#include "styles/colorpanel/jcolour_component_slider.h"

#include "styles/colorpanel/jcolour_selector.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Four whole-pixel fills: a drawn rectangle would build an edge table.
void frame(juce::Graphics &g, juce::Rectangle<int> r) {
    // The sides leave out the corner pixels that the top and bottom rows cover. A translucent
    // colour, as a disabled label uses, would otherwise show doubled corners. For 48 by 18 the
    // sides are 16 high.
    g.fillRect(r.getX(), r.getY(), r.getWidth(), 1);
    g.fillRect(r.getX(), r.getBottom() - 1, r.getWidth(), 1);
    g.fillRect(r.getX(), r.getY() + 1, 1, r.getHeight() - 2);
    g.fillRect(r.getRight() - 1, r.getY() + 1, 1, r.getHeight() - 2);
}

} // namespace

void JColourComponentSlider::ChannelLookAndFeel::drawLinearSlider(juce::Graphics &g, int x, int y, int width,
                                                                  int height, float sliderPos, float, float,
                                                                  juce::Slider::SliderStyle, juce::Slider &slider) {
    // The picker's own grey, so the picker need not paint under it.
    g.fillAll(JColourSelector::backgroundColour());
    const float alpha = slider.isEnabled() ? 1.0f : 0.4f;
    g.setColour(juce::Colour::greyLevel(0.55f).withMultipliedAlpha(alpha));
    // The track is three pixels thick about the middle: a height of 18 fills rows 8 to 10.
    g.fillRect(x, y + height / 2 - 1, width, 3);
    const int thumb = juce::roundToInt(sliderPos);
    g.setColour(juce::Colour::greyLevel(slider.isMouseOverOrDragging() ? 0.15f : 0.3f).withMultipliedAlpha(alpha));
    // Three pixels each side of the centre: position 100 covers 97 to 103. The lower bound keeps
    // the thumb visible when the slider is under five pixels high.
    g.fillRect(thumb - 3, y + 2, 7, std::max(1, height - 4));
}

void JColourComponentSlider::ChannelLookAndFeel::drawLabel(juce::Graphics &g, juce::Label &label) {
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    // During editing the text editor shows the text, so drawing it here too would double it.
    if (!label.isBeingEdited()) {
        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        g.setFont(getLabelFont(label));
        const juce::Rectangle<int> area = label.getBorderSize().subtractedFrom(label.getLocalBounds());
        g.drawText(label.getText(), area, label.getJustificationType(), true);
    }
    g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
    frame(g, label.getLocalBounds());
}

// Null means no image effect is applied to the slider.
juce::ImageEffectFilter *JColourComponentSlider::ChannelLookAndFeel::getSliderEffect(juce::Slider &) { return nullptr; }

JColourComponentSlider::JColourComponentSlider(const juce::String &name, JColourSelector &owner)
    : juce::Slider(name), picker(owner) {
    setLookAndFeel(&look);
    setOpaque(true);
    // The value is 0 to 255 in whole steps in every display mode; only the text changes with the
    // mode.
    setRange(0.0, 255.0, 1.0);
    setSliderStyle(juce::Slider::LinearHorizontal);
    setTextBoxStyle(juce::Slider::TextBoxLeft, false, 48, 18);
}

// The look is a member and is destroyed before the slider base, so the base must let go of it
// first.
JColourComponentSlider::~JColourComponentSlider() { setLookAndFeel(nullptr); }

// Answers on the slider's 0 to 255 scale whatever the format, and text without a number gives 0.
double JColourComponentSlider::valueFromText(int format, const juce::String &text) {
    const juce::String t = text.trim();
    switch (format) {
    case JColourSelector::formatBytes:
        // A typed "300" becomes 255.
        return std::clamp(t.getIntValue(), 0, 255);
    case JColourSelector::formatHex: {
        // strtol stops at the first character that is no digit, as a typed
        // "ff " or "0x1A" expects; an overlong text saturates.
        const long n = std::strtol(t.toRawUTF8(), nullptr, 16);
        // "1A" gives 26, "1FF" is held to 255.
        return double(std::clamp<long>(n, 0, 255));
    }
    case JColourSelector::formatUnit: {
        const double d = t.getDoubleValue();
        if (d > 1)
            return 255;
        if (d < 0)
            return 0;
        // "0.5" gives 127.5, a fraction the slider's whole step then rounds.
        return d * 255;
    }
    default:
        return 0;
    }
}

juce::String JColourComponentSlider::textFromValue(int format, double value) {
    char text[32];
    switch (format) {
    case JColourSelector::formatBytes:
        std::snprintf(text, sizeof text, "%d", int(value));
        return text;
    case JColourSelector::formatUnit:
        // Two decimals cannot tell all 256 steps apart: 100 shows as "0.39", which reads back as
        // 99.45.
        std::snprintf(text, sizeof text, "%.2f", value / 255);
        return text;
    case JColourSelector::formatHex:
        // Upper case without padding: 10 is "A", 255 is "FF".
        std::snprintf(text, sizeof text, "%X", unsigned(int(value)));
        return text;
    default:
        return {};
    }
}

double JColourComponentSlider::getValueFromText(const juce::String &text) {
    // The mode is asked for on each conversion, so the slider keeps no copy that could fall behind
    // the picker.
    return valueFromText(picker.getDisplayMode(), text);
}

juce::String JColourComponentSlider::getTextFromValue(double value) {
    return textFromValue(picker.getDisplayMode(), value);
}
