/*
** dataview/table/data_view_click_screen_component.cpp
** The click screen over a table.
*/
#include "dataview/table/cells/data_view_click_screen_component.h"

#include "qor/message.h"
#include "qor/symbol.h"

DataViewClickScreenComponent::DataViewClickScreenComponent(DataViewComponent &table, object *owner)
    : table_(table), owner_(owner) {
    // The screen takes presses on its own area and offers none to children, so the cells under it
    // do not receive them.
    setInterceptsMouseClicks(true, false);
}

DataViewClickScreenComponent::~DataViewClickScreenComponent() {
    if (juce::Component *parent = getParentComponent())
        parent->removeChildComponent(this);
}

// With a null owner the press is still swallowed, but no message goes out.
void DataViewClickScreenComponent::mouseDown(const juce::MouseEvent &) {
    if (owner_)
        object_method(owner_, gensym("clickinscreen"));
}
