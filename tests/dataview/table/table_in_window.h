/*
** tests/dataview/table/table_in_window.h
** The data view's table component inside a window, found in its tree.
*/
#pragma once

#include "dataview/table/data_view_component.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor::test {

inline DataViewComponent *table_in(juce::Component &root) {
    if (auto *c = dynamic_cast<DataViewComponent *>(&root))
        return c;
    for (juce::Component *child : root.getChildren())
        if (DataViewComponent *c = table_in(*child))
            return c;
    return nullptr;
}

} // namespace qor::test
