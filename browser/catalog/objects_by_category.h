/*
** browser/catalog/objects_by_category.h
** What the objects-by-category list shows: a section per category of its
** box, the first 10 rows until "Show More", headers "name (10 of N)", and
** what clicks, double clicks and drags tell the box's clients.
*/
#pragma once

#include "browser/catalog/obc.h"

#include "patcherview/text/hierarchical_list_box_model.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct _jdrag;

namespace qor::catalog {

// Rows and headers as both category lists paint them.
class CategoryListPainting {
public:
    static constexpr int kRowHeight = 22;
    static constexpr int kDefaultRows = 10;
    // The header's text: "name (count)", the count "10 of N" while only
    // the first rows show.
    static juce::String headerText(symbol *name, int rows, bool showsall, bool counted);
    static void paintRow(juce::Graphics &g, int width, int height, bool selected, int row,
                         const juce::Image &icon, _objectinfo *info);
    static void paintHeader(juce::Graphics &g, int width, int height, const juce::String &text,
                            bool hasrows, bool open, const juce::String &moretext);
    // The file-kind icon of a kind, made once a run.
    static const juce::Image &kindIcon(symbol *kind);
};

class ObjectsByCategory : public HierarchicalListBoxModel {
public:
    explicit ObjectsByCategory(t_obc *box) : box_(box) {}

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
    int getSectionDefaultShowingItemCount(void *) override { return CategoryListPainting::kDefaultRows; }
    bool sectionShowsMoreOrLess(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    void getSectionItem(void *section, int row, juce::Image &image, juce::Image *second,
                        juce::String &name, juce::String &description) override;
    int getRowHeight() override { return CategoryListPainting::kRowHeight; }
    juce::Colour getSectionHeaderBackgroundColour(void *, bool) override;
    juce::Colour getSectionHeaderTextColour(void *, bool) override;
    bool paintSectionRowItem(void *section, int row, juce::Graphics &g, int width, int height,
                             bool selected) override;
    bool paintSectionHeader(void *section, juce::Graphics &g, int width, int height,
                            bool selected) override;
    void sectionItemClicked(void *section, int row, const juce::MouseEvent &e) override;
    void sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &e) override;
    void selectedRowsChangedInSection(void *section, int row) override;
    juce::var getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) override;

    _objectinfo *info(void *section, int row) const;

private:
    t_obc *box_;
};

} // namespace qor::catalog
