/*
** dataview/table/check_box_custom_component.cpp
** The check box cell.
*/
#include "dataview/table/cells/check_box_custom_component.h"

#include "dataview/table/data_view_component.h"
#include "windows/frame/bars/check_box_toggle_button.h"

#include "qor/symbol.h"

// Shows an integer cell as a toggle and writes a flipped toggle back to the table. setState loads
// the value without notifying; a click is noted in buttonClicked, and buttonStateChanged then
// sends begin change, the value, end change and, last, the click. lastValue_ holds the value shown
// and tells a real flip from other state reports.
CheckBoxCustomComponent::CheckBoxCustomComponent(DataViewComponent &owner, qlong flags, symbol *name)
    : DataTableComponent(owner, flags, name), toggle_(std::make_unique<CheckBoxToggleButton>(juce::String())) {
    addAndMakeVisible(toggle_.get());
    toggle_->setColourName(gensym("qorwindow_posttext"));
    toggle_->addListener(this);
    toggle_->setWantsKeyboardFocus(false);
    toggle_->setClickingTogglesState(true);
    toggle_->setTriggeredOnMouseDown(true);
    toggle_->setFont(owner.getFont());
}

CheckBoxCustomComponent::~CheckBoxCustomComponent() { toggle_->removeListener(this); }

void CheckBoxCustomComponent::setState() {
    DataViewComponent *o = liveOwner();
    lastValue_ = o ? o->getSectionCellIntegerValue(section_, row_, column_) : 0;
    // Any non-zero value shows as checked. lastValue_ is set first, so a state report caused by
    // this line finds nothing to write.
    toggle_->setToggleState(lastValue_ != 0, juce::dontSendNotification);
}

int CheckBoxCustomComponent::returnKeyPressed() {
    // The click is posted as a message, so this returns before the value changes.
    toggle_->triggerClick();
    return 1;
}

void CheckBoxCustomComponent::resized() { toggle_->setBounds(getLocalBounds().reduced(2)); }

void CheckBoxCustomComponent::buttonClicked(juce::Button *) { clicked_ = 1; }

// The toolkit reports pointer-over and pressed changes here too: only a
// toggle whose state differs from the shown value is a change.
void CheckBoxCustomComponent::buttonStateChanged(juce::Button *) {
    const bool state = toggle_->getToggleState();
    if (state == (lastValue_ != 0))
        return;
    juce::Component::SafePointer<juce::Component> self(this);
    // Stored before the table is called, so a nested report of the same state returns early.
    lastValue_ = state ? 1 : 0;
    if (DataViewComponent *o = liveOwner())
        o->notifyBeginChange(section_, row_, column_);
    // Each call into the table can run code that deletes this cell, so members are read again only
    // after this check.
    if (self == nullptr)
        return;
    if (DataViewComponent *o = liveOwner())
        o->setSectionCellIntegerValue(section_, row_, column_, lastValue_);
    if (self == nullptr)
        return;
    if (DataViewComponent *o = liveOwner())
        o->notifyEndChange(section_, row_, column_);
    if (self != nullptr && clicked_) {
        clicked_ = 0;
        notifyClicked();
    }
}
