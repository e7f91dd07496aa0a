/*
** dataview/table/cells/data_view_click_screen_component.h
** A screen over a whole table that takes the clicks meant for it while a
** cell's pop-up is open, so that a click outside the pop-up only closes
** it: the owner, the object whose pop-up it guards, hears
** "clickinscreen".
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataViewComponent;

class DataViewClickScreenComponent : public juce::Component {
public:
    DataViewClickScreenComponent(DataViewComponent &table, object *owner);
    ~DataViewClickScreenComponent() override;

    void mouseDown(const juce::MouseEvent &) override;

    object *getOwner() const { return owner_; }
    DataViewComponent &getTable() const { return table_; }

private:
    DataViewComponent &table_;
    object *owner_;
};
