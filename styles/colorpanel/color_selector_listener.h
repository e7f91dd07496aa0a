/*
** styles/colorpanel/color_selector_listener.h
** Hears a "colorselector" box's picker and gives the box its colour.
*/
#pragma once

#include "qor/types.h"

#include <juce_events/juce_events.h>

class ColorSelectorListener : public juce::ChangeListener {
public:
    explicit ColorSelectorListener(object *box);
    void changeListenerCallback(juce::ChangeBroadcaster *source) override;

private:
    object *box;
};
