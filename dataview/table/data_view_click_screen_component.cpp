/*
** dataview/table/data_view_click_screen_component.cpp
** The click screen over a table.
*/
#include "dataview/table/data_view_click_screen_component.h"

DataViewClickScreenComponent::DataViewClickScreenComponent(DataViewComponent &table, object *owner)
    : table_(table), owner_(owner) {
    setInterceptsMouseClicks(true, false);
}
