/*
** styles/colorpanel/colour_display_comp.cpp
** The preview and the colour drag out of it.
*/
#include "styles/colorpanel/colour_display_comp.h"

#include "styles/colorpanel/jcolour_selector.h"

#include "qor/jdrag.h"
#include "qor/symbol.h"

// Shows the picker's current colour and lets it be dragged away as text. Painting and dragging
// each ask the owner for the colour at that moment, so nothing is cached and the owner must
// outlive this component. The painted colour is opaque when the picker has no alpha channel, while
// the dragged one keeps its alpha.
ColourDisplayComp::ColourDisplayComp(JColourSelector &picker) : owner(picker) {
    // The checkerboard or an opaque colour covers every pixel.
    setOpaque(true);
}

namespace {

juce::Colour shown_colour(const JColourSelector &picker) {
    const juce::Colour c = picker.getCurrentColour();
    return (picker.getOptions() & JColourSelector::showAlphaChannel) ? c : c.withAlpha(uint8_t(255));
}

} // namespace

void ColourDisplayComp::paint(juce::Graphics &g) {
    const juce::Colour c = shown_colour(owner);
    // An opaque colour hides the checkerboard whole.
    if (!c.isOpaque())
        g.fillCheckerBoard(getLocalBounds().toFloat(), 10.0f, 10.0f, juce::Colour(0xffdddddd),
                           juce::Colour(0xffffffff));
    g.setColour(c);
    g.fillRect(getLocalBounds());
}

juce::Image ColourDisplayComp::createColorBox() const {
    // Starts fully transparent, so a translucent colour stays translucent in the drag image.
    juce::Image box(juce::Image::ARGB, 16, 16, true);
    {
        juce::Graphics g(box);
        g.setColour(owner.getCurrentColour());
        g.fillAll();
        g.setColour(juce::Colours::black);
        g.drawRect(0, 0, 16, 16, 1);
    }
    // Applied after the frame so that both fade: an alpha of 0.5 becomes 0.45.
    box.multiplyAllAlphas(0.9f);
    return box;
}

void ColourDisplayComp::mouseDrag(const juce::MouseEvent &e) {
    juce::DragAndDropContainer *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // Drag events keep arriving while the button is down; this keeps them from starting a second
    // drag.
    if (!container || container->isDragAndDropActive())
        return;
    const juce::Colour c = owner.getCurrentColour();
    const char *description =
        jdrag_color_tostring(gensym(""), c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
    // The image starts where the preview's corner was under the pointer.
    const juce::Point<int> offset(-e.getMouseDownX(), -e.getMouseDownY());
    // A press at (30, 12) gives the offset (-30, -12).
    container->startDragging(juce::String::fromUTF8(description ? description : ""), this,
                             juce::ScaledImage(createColorBox()), true, &offset, &e.source);
}
