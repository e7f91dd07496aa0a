/*
** styles/colorpanel/color_selection_source.h
** What the colour panel asks of a canvas whose selection changed: the
** colour of that selection. The canvas lives above styles/, so it hands
** itself to the panel through this interface rather than by its class.
*/
#pragma once

#include "qor/jgraphics.h"

namespace qor {

class ColorSelectionSource {
public:
    virtual ~ColorSelectionSource() = default;
    // The colour of the first selected line, else box, into *colour; false,
    // colour untouched, when nothing is selected.
    virtual bool getColorOfSelection(jrgba *colour) = 0;
};

} // namespace qor
