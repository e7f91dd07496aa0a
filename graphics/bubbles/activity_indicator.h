/*
** graphics/bubbles/activity_indicator.h
** The lamp of a message bubble: lit for 175 ms whenever a message comes.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ActivityIndicator : public juce::Timer {
public:
    static constexpr int lit_time = 175;

    ActivityIndicator(juce::Component *owner, juce::Colour lit, juce::Colour unlit, bool ring);
    ~ActivityIndicator() override;

    void light();
    bool isLit() const { return lit_ != 0; }
    // A 9-pixel circle at x 4, centred in a content area of that height.
    void paint(juce::Graphics &g, int height);
    void timerCallback() override;

private:
    juce::Component *owner_;
    juce::Colour lit_colour_, unlit_colour_;
    int lit_ = 0;
    bool ring_;
};
