/*
** dataview/table/htlb_section_header_component.h
** The header row of a section in a sectioned table: it sits in the first
** column's cell but spans the table, shows a disclosure triangle, the
** section's icon and name and, when the section is cut short, a link
** that shows more or fewer of its rows.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HierarchicalTableListBox;
class HierarchicalTableListBoxModel;

class HTLBSectionHeaderComponent : public juce::Component {
public:
    // A press at or left of this opens or closes the section.
    static constexpr int triangleRight = 17;

    HTLBSectionHeaderComponent(int row, HierarchicalTableListBox *owner, HierarchicalTableListBoxModel *model,
                               void *section, bool selected);

    void resized() override;
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;

    void *getSection() const { return section_; }
    int getShowMoreLeft() const { return showMoreLeft_; }

private:
    int row_;
    HierarchicalTableListBox *owner_;
    HierarchicalTableListBoxModel *model_;
    void *section_;
    bool selected_;
    bool resizing_ = false;
    int showMoreLeft_ = 0;
};
