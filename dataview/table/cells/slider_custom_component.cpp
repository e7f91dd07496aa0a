/*
** dataview/table/slider_custom_component.cpp
** The slider cell.
*/
#include "dataview/table/cells/slider_custom_component.h"

#include "dataview/table/cells/data_table_flags.h"
#include "dataview/table/data_view_component.h"

SliderCustomComponent::SliderCustomComponent(DataViewComponent &owner, qlong flags, symbol *name)
    : DataTableComponent(owner, flags, name), slider_(std::make_unique<juce::Slider>(juce::String())) {
    slider_->setSliderStyle(juce::Slider::LinearHorizontal);
    slider_->addListener(this);
    // Keyboard focus is refused so that a click on the slider does not take it from the table.
    slider_->setWantsKeyboardFocus(false);
    if (flags_ & qor::cellflags::slider_no_text)
        slider_->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    // An interval of 0 makes the slider continuous. Without this flag it keeps JUCE's default
    // range of 0 to 10.
    if (flags_ & qor::cellflags::slider_unit_range)
        slider_->setRange(0, 1, 0);
    addAndMakeVisible(slider_.get());
}

// The listener is taken off while the slider still exists; the unique_ptr deletes the slider only
// after this body.
SliderCustomComponent::~SliderCustomComponent() { slider_->removeListener(this); }

// Asynchronous, so a value that differs comes back once through
// sliderValueChanged, as the client may want to hear it.
void SliderCustomComponent::setState() {
    DataViewComponent *o = liveOwner();
    slider_->setValue(o ? o->getSectionCellDoubleValue(section_, row_, column_) : 0, juce::sendNotificationAsync);
}

// Two pixels are left free on each side, so a cell of 100 by 20 holds a slider of 96 by 16.
void SliderCustomComponent::resized() { slider_->setBounds(getLocalBounds().reduced(2)); }

void SliderCustomComponent::sliderValueChanged(juce::Slider *) {
    if (DataViewComponent *o = liveOwner())
        o->setSectionCellDoubleValue(section_, row_, column_, slider_->getValue());
}
