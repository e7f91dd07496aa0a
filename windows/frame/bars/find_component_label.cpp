/*
** windows/frame/bars/find_component_label.cpp
** The find bar's result labels.
*/
#include "windows/frame/bars/find_component_label.h"

#include "graphics/lookandfeel/system_font.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "windows/frame/bars/find_component.h"

// Sizes a clickable text label to its contents and hands each press to the bar that holds it, if
// there is one.
FindComponentLabel::FindComponentLabel(const juce::String &name, const juce::String &text,
                                       FindComponent *bar)
    : juce::Label(name, text), bar_(bar) {
    setFont(qor::system_font(14.0f, false));
    setColour(juce::Label::textColourId, qor::theme_colour("qorwindow_posttext"));
}

void FindComponentLabel::changeWidthToFitText(int height) {
    if (height >= 0)
        setSize(juce::jmax(1, getWidth()), height);
    // The height set above feeds this width: text 80 wide at height 20 gives 80 + 20 + 6 = 106. A
    // negative argument keeps the current height.
    setSize(getFont().getStringWidth(getText()) + getHeight() + 6, getHeight());
}

void FindComponentLabel::mouseDown(const juce::MouseEvent &) {
    if (bar_)
        bar_->resultLabelClicked(this);
}
