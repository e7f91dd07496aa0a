/*
** dataview/table/hierarchical_table_list_box_model.cpp
** The answers of a sectioned table's model that its owner may leave.
*/
#include "dataview/table/hierarchical_table_list_box_model.h"

#include <cstdio>

// Gives the default behaviour of a sectioned table's model: notifications do nothing, header
// clicks go unhandled and headers cannot be selected. The two methods with logic of their own
// build on the model's row count and display limit, so overriding those is enough to get a working
// more-or-less label.
HierarchicalTableListBoxModel::~HierarchicalTableListBoxModel() = default;

bool HierarchicalTableListBoxModel::sectionHeaderIsSelectable(void *) { return false; }
void HierarchicalTableListBoxModel::sectionSetShowsAll(void *, bool) {}
void HierarchicalTableListBoxModel::topWasSelected() {}

// The toggle makes sense only if the limit hides something: a limit of 10 is true for 25 rows and
// false for 10. A limit of 0 is never true.
bool HierarchicalTableListBoxModel::sectionShowsMoreOrLess(void *section) {
    const int d = getSectionDefaultShowingItemCount(section);
    return d != 0 && d < getNumRowsForSection(section);
}

juce::String HierarchicalTableListBoxModel::getSectionHeaderShowMoreText(void *section) {
    const int d = getSectionDefaultShowingItemCount(section);
    char text[72];
    if (sectionShowsAll(section)) {
        std::snprintf(text, sizeof text, "Show First %d Results", d);
    } else {
        // With 25 rows and a limit of 10 the label offers 15 more; no limit, or too few rows,
        // gives 0 and not a negative number.
        const int more = getNumRowsForSection(section) - d;
        std::snprintf(text, sizeof text, "Show %d More", d != 0 && more > 0 ? more : 0);
    }
    return juce::String::fromUTF8(text);
}

void HierarchicalTableListBoxModel::sectionOpeningChanged(void *) {}
void HierarchicalTableListBoxModel::sectionShowsAllChanged(void *) {}
void HierarchicalTableListBoxModel::sectionHeaderSelected(void *) {}
bool HierarchicalTableListBoxModel::sectionHeaderClicked(void *, const juce::MouseEvent &) { return false; }
bool HierarchicalTableListBoxModel::sectionHeaderDoubleClicked(void *, const juce::MouseEvent &) {
    return false;
}
juce::Colour HierarchicalTableListBoxModel::getSectionItemTextColour(void *, int, bool) {
    return juce::Colours::black;
}
int HierarchicalTableListBoxModel::getRowHeight() { return 20; }
