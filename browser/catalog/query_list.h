/*
** browser/catalog/query_list.h
** What the query list shows: its thirteen shared categories, headers only
** for those with marked entries, the marked entries as rows, and a double
** click telling the box's clients "fakedrag" with a drag of the entry.
*/
#pragma once

#include "browser/catalog/querylist.h"

#include "patcherview/text/hierarchical_list_box_model.h"

namespace qor::catalog {

class QueryList : public HierarchicalListBoxModel {
public:
    explicit QueryList(object *box) : box_(box) {}

    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    bool sectionHeaderIsSelectable(void *) override { return false; }
    bool getTopIsSelectable() override { return false; }
    bool getSelectionIsCircular() override { return false; }
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    bool sectionShowsAll(void *section) override;
    void sectionSetShowsAll(void *section, bool all) override;
    bool isSectionHeaderVisible(void *section) override;
    int getNumRowsForSection(void *section) override;
    int getSectionDefaultShowingItemCount(void *) override;
    bool sectionShowsMoreOrLess(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    void getSectionItem(void *section, int row, juce::Image &image, juce::Image *second,
                        juce::String &name, juce::String &description) override;
    int getRowHeight() override;
    bool paintSectionRowItem(void *section, int row, juce::Graphics &g, int width, int height,
                             bool selected) override;
    bool paintSectionHeader(void *section, juce::Graphics &g, int width, int height,
                            bool selected) override;
    void sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &e) override;
    void selectedRowsChangedInSection(void *section, int row) override;
    juce::var getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) override;

    // The index-th marked entry of a category.
    static _objectinfo *marked(void *section, int index);

private:
    object *box_;
};

} // namespace qor::catalog
