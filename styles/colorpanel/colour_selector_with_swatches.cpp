/*
** styles/colorpanel/colour_selector_with_swatches.cpp
** The picker's swatches are the process-wide swatch table.
*/
#include "styles/colorpanel/colour_selector_with_swatches.h"

#include "graphics/color/color_convert.h"
#include "styles/colorpanel/colorswatches.h"

// Backs the picker's swatch methods with the process-wide table, so every picker of this class
// shows the same swatches. A swatch set here marks the table changed, which gets it written at
// quit.
ColourSelectorWithSwatches::ColourSelectorWithSwatches(int options, int edgeGap, int spaceEdge)
    : JColourSelector(options, edgeGap, spaceEdge) {
    setOpaque(true);
    setWantsKeyboardFocus(true);
    setBroughtToFrontOnMouseClick(true);
    setMouseClickGrabsKeyboardFocus(true);
    setName("Colour");
    setSize(300, 420);
}

int ColourSelectorWithSwatches::getNumSwatches() {
    // Loading hangs on this call: getSwatchColour does not load, and answers the defaults until
    // then.
    qor::swatches_ensure_loaded();
    return qor::kSwatchCount;
}

juce::Colour ColourSelectorWithSwatches::getSwatchColour(int index) {
    const jrgba c = qor::swatches_get(index);
    return juce_color_from_jrgba(&c);
}

void ColourSelectorWithSwatches::setSwatchColour(int index, const juce::Colour &newColour) {
    qor::swatches_set(index, jrgba_from_juce_color(newColour));
}
