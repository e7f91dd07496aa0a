/*
** styles/colorpanel/jcolour_component_slider.h
** One channel of the picker's colour, 0..255 in steps of 1, whose text
** follows the picker's number format both ways.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class JColourSelector;

class JColourComponentSlider : public juce::Slider {
public:
    JColourComponentSlider(const juce::String &name, JColourSelector &picker);

    // "0-255": the integer; "0-1": above 1 is 255, below 0 is 0, else
    // times 255; "hex": the hexadecimal value. Bytes clamped to 0..255.
    double getValueFromText(const juce::String &text) override;
    // "%d", "%.2f" of value / 255, "%X"; empty for any other format.
    juce::String getTextFromValue(double value) override;

    static double valueFromText(int format, const juce::String &text);
    static juce::String textFromValue(int format, double value);

private:
    JColourSelector &picker;
};
