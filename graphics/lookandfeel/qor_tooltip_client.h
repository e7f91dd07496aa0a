/*
** graphics/lookandfeel/qor_tooltip_client.h
** A tooltip client that also chooses how long the pointer must rest
** before its tip shows and where the tip goes once the look and feel has
** placed it. The program's tooltip window asks both of any client of
** this kind; plain toolkit clients keep the window's own behaviour.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QorTooltipClient : public juce::TooltipClient {
public:
    // Milliseconds; 0 leaves the window's own delay.
    virtual int getDelayBeforeTipAppears() { return 0; }
    // bounds holds the tip's screen rectangle as the look and feel placed
    // it for the pointer at position; area is the display's usable area.
    virtual void updateTooltipBounds(const juce::String &text, juce::Point<int> position,
                                     juce::Rectangle<int> area, juce::Rectangle<int> &bounds) {
        juce::ignoreUnused(text, position, area, bounds);
    }
};
