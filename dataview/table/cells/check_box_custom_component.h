/*
** dataview/table/cells/check_box_custom_component.h
** The check box cell: a value of 0 or 1 shown as the program's check
** box. A click writes the new value first and selects the row after.
*/
#pragma once

#include "dataview/table/cells/data_table_component.h"

class CheckBoxToggleButton;

class CheckBoxCustomComponent : public DataTableComponent, public juce::Button::Listener {
public:
    CheckBoxCustomComponent(DataViewComponent &owner, qlong flags, symbol *name);
    ~CheckBoxCustomComponent() override;

    void setState() override;
    int returnKeyPressed() override;
    void resized() override;
    void buttonClicked(juce::Button *) override;
    void buttonStateChanged(juce::Button *) override;

    CheckBoxToggleButton &getToggle() const { return *toggle_; }

private:
    std::unique_ptr<CheckBoxToggleButton> toggle_;
    int lastValue_ = 0;
    char clicked_ = 0;
};
