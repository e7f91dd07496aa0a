/*
** dataview/table/hierarchical_table_header_component.cpp
** The auto-size commands of a sectioned table's header menu.
*/
#include "dataview/table/hierarchical_table_header_component.h"

#include "dataview/table/hierarchical_table_list_box.h"

// Puts two auto-size commands ahead of the toolkit's own items in a table header's menu and
// carries them out on the owning table. The ids given out in addMenuItems come back to
// reactToMenuItem, and an id that is neither of the two goes on to the toolkit. The header holds
// only a reference to the table, so the table must outlive it.
HierarchicalTableHeaderComponent::HierarchicalTableHeaderComponent(HierarchicalTableListBox &owner)
    : owner_(owner) {}

void HierarchicalTableHeaderComponent::addMenuItems(juce::PopupMenu &menu, int columnIdClicked) {
    if (owner_.isAutoSizeMenuOptionShown()) {
        // A click beside the columns arrives as column id 0, which leaves this item visible but
        // disabled.
        menu.addItem(autoSizeThisColumn, TRANS("Auto-size this column"), columnIdClicked != 0);
        menu.addItem(autoSizeAllColumns, TRANS("Auto-size all columns"), getNumColumns(true) > 0);
        menu.addSeparator();
    }
    juce::TableHeaderComponent::addMenuItems(menu, columnIdClicked);
}

void HierarchicalTableHeaderComponent::reactToMenuItem(int menuReturnId, int columnIdClicked) {
    if (menuReturnId == autoSizeAllColumns) {
        owner_.autoSizeAllColumns();
        // The toolkit fits columns to a width only while stretching.
        const bool stretching = isStretchToFitActive();
        // The flag is put back afterwards, because leaving it on would make later width changes
        // stretch the columns too.
        if (!stretching)
            setStretchToFitActive(true);
        resizeAllColumnsToFit(owner_.getVisibleContentWidth());
        if (!stretching)
            setStretchToFitActive(false);
    } else if (menuReturnId == autoSizeThisColumn) {
        owner_.autoSizeColumn(columnIdClicked);
    } else {
        juce::TableHeaderComponent::reactToMenuItem(menuReturnId, columnIdClicked);
    }
}

void HierarchicalTableHeaderComponent::mouseEnter(const juce::MouseEvent &e) {
    juce::TableHeaderComponent::mouseEnter(e);
}

void HierarchicalTableHeaderComponent::mouseExit(const juce::MouseEvent &e) {
    juce::TableHeaderComponent::mouseExit(e);
}
