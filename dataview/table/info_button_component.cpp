/*
** dataview/table/info_button_component.cpp
** The information button: placed over its cell, shown after its delay.
*/
#include "dataview/table/info_button_component.h"

#include "dataview/table/data_view_component.h"

// Draws a filled disc with a bold "i" over a table cell: added to its owner hidden, it becomes
// visible when its timer first fires, and setCell records the cell that isForCell later compares.
InfoButtonComponent::InfoButtonComponent(DataViewComponent &owner, juce::Rectangle<int> screenBounds,
                                         juce::Colour letter, juce::Colour fill)
    : owner_(owner), letter_(letter), fill_(fill) {
    setInterceptsMouseClicks(false, false);
    owner_.addChildComponent(this);
    // A null source makes getLocalArea read the rectangle as screen coordinates.
    setBounds(owner_.getLocalArea(nullptr, screenBounds));
}

InfoButtonComponent::~InfoButtonComponent() { stopTimer(); }

void InfoButtonComponent::setCell(void *section, int row, int column) {
    section_ = section;
    row_ = row;
    column_ = column;
}

bool InfoButtonComponent::isForCell(void *section, int row, int column) const {
    return section_ == section && row_ == row && column_ == column;
}

// JUCE timers repeat, so the first tick stops the timer; toFront(false) raises the button without
// taking keyboard focus.
void InfoButtonComponent::timerCallback() {
    stopTimer();
    setVisible(true);
    toFront(false);
}

void InfoButtonComponent::paint(juce::Graphics &g) {
    const juce::Rectangle<float> r = getLocalBounds().toFloat();
    g.setColour(fill_);
    g.fillEllipse(r);
    g.setColour(letter_);
    g.setFont(juce::Font(r.getHeight() * 0.9f, juce::Font::bold));
    g.drawText("i", r, juce::Justification::centred, false);
}
