/*
** styles/colorpanel/color_selector_listener.cpp
** The picker's colour becomes the box's "color" attribute, so that the
** box's listeners and panel hear it as any attribute change.
*/
#include "styles/colorpanel/color_selector_listener.h"

#include "graphics/color/color_convert.h"
#include "styles/colorpanel/jcolour_selector.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/symbol.h"

ColorSelectorListener::ColorSelectorListener(object *owner) : box(owner) {}

void ColorSelectorListener::changeListenerCallback(juce::ChangeBroadcaster *source) {
    auto *picker = dynamic_cast<JColourSelector *>(source);
    if (!picker || !box)
        return;
    juce::Colour c = picker->getCurrentColour();
    if (!(picker->getOptions() & JColourSelector::showAlphaChannel))
        c = c.withAlpha(uint8_t(255));
    const jrgba rgba = jrgba_from_juce_color(c);
    atom values[4];
    atom_setfloat(&values[0], rgba.red);
    atom_setfloat(&values[1], rgba.green);
    atom_setfloat(&values[2], rgba.blue);
    atom_setfloat(&values[3], rgba.alpha);
    object_attr_setvalueof(box, gensym("color"), 4, values);
}
