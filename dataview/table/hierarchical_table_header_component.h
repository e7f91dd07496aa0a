/*
** dataview/table/hierarchical_table_header_component.h
** The column header of a sectioned table: its menu offers to fit one
** column or all of them to their contents before the toolkit's items.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HierarchicalTableListBox;

class HierarchicalTableHeaderComponent : public juce::TableHeaderComponent {
public:
    static constexpr int autoSizeThisColumn = 0xf836743;
    static constexpr int autoSizeAllColumns = 0xf836744;

    explicit HierarchicalTableHeaderComponent(HierarchicalTableListBox &owner);

    void addMenuItems(juce::PopupMenu &menu, int columnIdClicked) override;
    void reactToMenuItem(int menuReturnId, int columnIdClicked) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

private:
    HierarchicalTableListBox &owner_;
};
