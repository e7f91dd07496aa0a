/*
** docs/reference/refbar.h
** What the reference bar's sectioned list asks of the bar: its categories
** as sections, the visible items as rows, their striped painting, the
** header with its label, and the selection handed back to the box.
*/
#pragma once

#include "docs/reference/refbar_box.h"

#include "patcherview/text/hierarchical_list_box_model.h"

class refbar : public HierarchicalListBoxModel {
public:
    explicit refbar(_refbar *box);
    ~refbar() override;

    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    bool sectionShowsAll(void *section) override;
    void sectionSetShowsAll(void *section, bool all) override;
    bool isSectionHeaderVisible(void *section) override;
    int getNumRowsForSection(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    int getSectionDefaultShowingItemCount(void *section) override;
    bool getSectionHeaderShowItemCount(void *section) override;
    juce::Font getSectionHeaderFont(void *section) override;
    void getSectionItem(void *section, int row, juce::Image &image, juce::Image *second,
                        juce::String &name, juce::String &description) override;
    void sectionItemClicked(void *section, int row, const juce::MouseEvent &e) override;
    void sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &e) override;
    void selectedRowsChangedInSection(void *section, int row) override;
    bool paintSectionRowItem(void *section, int row, juce::Graphics &g, int width, int height,
                             bool selected) override;
    bool paintSectionHeader(void *section, juce::Graphics &g, int width, int height,
                            bool selected) override;
    juce::Colour getSectionHeaderBackgroundColour(void *section, bool selected) override;
    juce::Colour getSectionHeaderTextColour(void *section, bool selected) override;
    juce::Colour getSectionItemTextColour(void *section, int row, bool selected) override;
    int getRowHeight() override;
    bool getSelectionIsCircular() override;
    bool getTopIsSelectable() override;
    juce::var getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) override;

private:
    _refbar *box_;
};
