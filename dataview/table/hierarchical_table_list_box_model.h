/*
** dataview/table/hierarchical_table_list_box_model.h
** What the sectioned table asks of its owner: the sections (opaque
** pointers), their rows, what each cell and row paints and what clicks,
** keys and the pointer do. Rows cross as (section, row within it, column
** id); flat rows stay inside the table.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Supplies a sectioned table with its structure, painting and reactions. The table asks for
// sections by index, then uses the returned pointer as a key in the other calls without looking
// inside it. Open and show-all states live in the model: the table sets them, reports the change
// and then counts the rows again. Events come back with the section and the row within it, after
// the table has translated its flat rows.
class HierarchicalTableListBoxModel {
public:
    virtual ~HierarchicalTableListBoxModel();

    virtual int getNumSections() = 0;
    // The pointer must keep naming the same section for as long as the table may use it, since
    // header components hold on to it.
    virtual void *getSectionAtIndex(int index) = 0;
    virtual bool sectionHeaderIsSelectable(void *section);
    virtual bool isSectionOpen(void *section) = 0;
    // Has to be stored so that isSectionOpen returns it, because the table toggles by negating
    // that answer.
    virtual void sectionSetOpen(void *section, bool open) = 0;
    virtual bool sectionShowsAll(void *section) = 0;
    virtual void sectionSetShowsAll(void *section, bool all);
    virtual bool isSectionHeaderVisible(void *section) = 0;
    virtual void topWasSelected();
    virtual bool sectionHeaderDrawsGradient(void *section) = 0;
    // The full number of rows, whatever the display limit: the default label subtracts the limit
    // from it to tell how many are hidden.
    virtual int getNumRowsForSection(void *section) = 0;
    virtual bool sectionShowsMoreOrLess(void *section);
    virtual juce::String getSectionHeaderName(void *section) = 0;
    // 0: no limit.
    virtual int getSectionDefaultShowingItemCount(void *section) = 0;
    virtual juce::String getSectionHeaderShowMoreText(void *section);
    // An invalid image means no icon, and the section's name then starts further left.
    virtual juce::Image getSectionHeaderIcon(void *section) = 0;
    virtual juce::Font getSectionHeaderFont(void *section) = 0;
    virtual void paintSectionCell(juce::Graphics &g, void *section, int row, int column, int width,
                                  int height, bool selected) = 0;
    virtual void paintSectionRowBackground(juce::Graphics &g, void *section, int row, int width,
                                           int height, bool selected) = 0;
    // existing may be null. The model takes over its ownership and must either return it or delete
    // it; the table has already removed its own header components.
    virtual juce::Component *refreshComponentForSectionCell(void *section, int row, int column,
                                                            bool selected,
                                                            juce::Component *existing) = 0;
    // Comes after the new state is set and before the table updates its rows, so the model can
    // still adjust them here.
    virtual void sectionOpeningChanged(void *section);
    virtual void sectionShowsAllChanged(void *section);
    virtual void sectionHeaderSelected(void *section);
    virtual bool sectionHeaderClicked(void *section, const juce::MouseEvent &e);
    virtual bool sectionHeaderDoubleClicked(void *section, const juce::MouseEvent &e);
    virtual void sectionCellClicked(void *section, int row, int column, const juce::MouseEvent &e) = 0;
    virtual void sectionCellDoubleClicked(void *section, int row, int column,
                                          const juce::MouseEvent &e) = 0;
    virtual void backgroundClicked(const juce::MouseEvent &e) = 0;
    virtual void sortOrderChanged(int column, bool forwards) = 0;
    virtual juce::String getSectionCellTooltip(void *section, int row, int column) = 0;
    // The rows are counted within the section. An empty set comes with a null section.
    virtual juce::var getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) = 0;
    virtual void mouseEnteredSectionCell(void *section, int row, int column, const juce::MouseEvent &e) = 0;
    // The column is the one under the pointer when it entered the row, which may differ from the
    // column of the latest move.
    virtual void mouseExitedSectionCell(void *section, int row, int column, const juce::MouseEvent &e) = 0;
    virtual void mouseMovedInSectionCell(void *section, int row, int column, const juce::MouseEvent &e) = 0;
    virtual void paintBackground(juce::Graphics &g, int x, int y, int width, int height) = 0;
    virtual void returnKeyPressedInSection(void *section, int row) = 0;
    virtual void deleteKeyPressedInSection(void *section, int row) = 0;
    // True: consumed.
    virtual bool otherKeyPressedInSection(const juce::KeyPress &key, void *section, int row) = 0;
    // Also receives the Delete key when the row it was pressed for lies in no section.
    virtual bool keyPressedWhenNothingSelected(const juce::KeyPress &key) = 0;
    virtual bool ignoreAllKeyPresses() = 0;
    virtual juce::Colour getSectionHeaderBackgroundColour(void *section, bool selected) = 0;
    virtual juce::Colour getSectionHeaderTextColour(void *section, bool selected) = 0;
    virtual juce::Colour getSectionItemTextColour(void *section, int row, bool selected);
    // A header with a gradient asks for rows 1 and 2 whatever the section holds, so an answer is
    // needed even for rows that do not exist.
    virtual juce::Colour getSectionItemBackgroundColour(void *section, int row, bool selected) = 0;
    // Both flags arrive as false, so an edge that is left alone gets no line.
    virtual void getSectionHeaderOutline(bool &top, bool &bottom) = 0;
    virtual juce::Colour getSectionHeaderOutlineColour(void *section, bool selected) = 0;
    // The table reads this once, in its constructor; a different answer later does not change the
    // rows by itself.
    virtual int getRowHeight();
    // Names only the last row of the change; the whole selection can be read from the table with
    // getSelectedRowsAndSection.
    virtual void selectedRowsChangedInSection(void *section, int row) = 0;
    // Also called when the last selected row is a section header, so it does not prove that the
    // selection is empty.
    virtual void allRowsUnselected() = 0;
    virtual int getColumnAutoSizeWidthForSection(void *section, int column) = 0;

    bool selectionIsCircular = false;
    // Moving past the ends reaches "nothing selected" (topWasSelected).
    bool topIsSelectable = false;
};
