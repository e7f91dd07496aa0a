/*
** styles/colorpanel/jcolour_component_slider.h
** One channel of the picker's colour, 0..255 in steps of 1, whose text
** follows the picker's number format both ways. Every colour change
** repaints three or four of them, so their look is drawn with whole-pixel
** fills and one line of text: no path and no fitted text.
*/
#pragma once

#include "graphics/lookandfeel/qor_look_and_feel.h"

class JColourSelector;

class JColourComponentSlider : public juce::Slider {
public:
    // A flat track and thumb over the picker's grey, which makes the slider
    // opaque, and a text box with its outline and one line of text.
    class ChannelLookAndFeel : public QorLookAndFeel {
    public:
        void drawLinearSlider(juce::Graphics &, int x, int y, int width, int height, float sliderPos,
                              float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                              juce::Slider &) override;
        void drawLabel(juce::Graphics &, juce::Label &) override;
        // None: the base look's shadow renders the whole slider into an
        // image and blurs it on every value change.
        juce::ImageEffectFilter *getSliderEffect(juce::Slider &) override;
    };

    JColourComponentSlider(const juce::String &name, JColourSelector &picker);
    ~JColourComponentSlider() override;

    // "0-255": the integer; "0-1": above 1 is 255, below 0 is 0, else
    // times 255; "hex": the hexadecimal value. Bytes clamped to 0..255.
    double getValueFromText(const juce::String &text) override;
    // "%d", "%.2f" of value / 255, "%X"; empty for any other format.
    juce::String getTextFromValue(double value) override;

    static double valueFromText(int format, const juce::String &text);
    static juce::String textFromValue(int format, double value);

private:
    JColourSelector &picker;
    ChannelLookAndFeel look;
};
