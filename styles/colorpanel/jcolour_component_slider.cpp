/*
** styles/colorpanel/jcolour_component_slider.cpp
** A channel slider's text in the picker's number format.
*/
#include "styles/colorpanel/jcolour_component_slider.h"

#include "styles/colorpanel/jcolour_selector.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

JColourComponentSlider::JColourComponentSlider(const juce::String &name, JColourSelector &owner)
    : juce::Slider(name), picker(owner) {
    setRange(0.0, 255.0, 1.0);
    setSliderStyle(juce::Slider::LinearHorizontal);
    setTextBoxStyle(juce::Slider::TextBoxLeft, false, 48, 18);
}

double JColourComponentSlider::valueFromText(int format, const juce::String &text) {
    const juce::String t = text.trim();
    switch (format) {
    case JColourSelector::formatBytes:
        return std::clamp(t.getIntValue(), 0, 255);
    case JColourSelector::formatHex: {
        // strtol stops at the first character that is no digit, as a typed
        // "ff " or "0x1A" expects; an overlong text saturates.
        const long n = std::strtol(t.toRawUTF8(), nullptr, 16);
        return double(std::clamp<long>(n, 0, 255));
    }
    case JColourSelector::formatUnit: {
        const double d = t.getDoubleValue();
        if (d > 1)
            return 255;
        if (d < 0)
            return 0;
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
        std::snprintf(text, sizeof text, "%.2f", value / 255);
        return text;
    case JColourSelector::formatHex:
        std::snprintf(text, sizeof text, "%X", unsigned(int(value)));
        return text;
    default:
        return {};
    }
}

double JColourComponentSlider::getValueFromText(const juce::String &text) {
    return valueFromText(picker.getDisplayMode(), text);
}

juce::String JColourComponentSlider::getTextFromValue(double value) {
    return textFromValue(picker.getDisplayMode(), value);
}
