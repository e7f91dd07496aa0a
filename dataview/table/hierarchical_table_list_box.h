/*
** dataview/table/hierarchical_table_list_box.h
** A toolkit table whose rows are grouped in the sections of a model: a
** section may show a header row across the whole table, open and close,
** and show only its first rows. Every flat row of the toolkit is turned
** into (section, row within it) before the model hears of it; the row
** mapping is the sectioned list's (patcherview/text/section_rows.h).
**
** A selection stays within one section: selecting a row of another
** section drops the others, so translating the selection with one section
** never names rows that were not selected.
**
** The toolkit's table model has no pointer-in-cell callbacks: a mouse
** listener over the table and all its children reports the pointer
** entering a row (with the column under it), moving in it and leaving it
** (with the column it entered).
*/
#pragma once

#include "dataview/table/hierarchical_table_list_box_model.h"
#include "patcherview/text/section_rows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HierarchicalTableListBox : public juce::TableListBox, public juce::TableListBoxModel {
public:
    HierarchicalTableListBox(const juce::String &name, HierarchicalTableListBoxModel *model);
    ~HierarchicalTableListBox() override;

    HierarchicalTableListBoxModel *getHierarchicalModel() const { return model_; }

    // Rows. A flat row beyond the last section leaves section null and the
    // other outputs as they were.
    void rowToSectionAndRow(int flatRow, void **section, int &row, bool &isHeader);
    int sectionRowCount(void *section);
    // -1 for a closed section, 0 for one the model does not have.
    void sectionAndRowToRow(void *section, int row, int &flatRow);
    juce::Component *getSectionCellComponent(void *section, int column, int row) const;
    juce::Rectangle<int> getSectionCellPosition(void *section, int column, int row,
                                                bool relativeToComponentTopLeft) const;
    juce::Component *getSectionRowComponent(void *section, int row) const;
    void scrollToEnsureSectionRowIsOnscreen(void *section, int row);
    void scrollToSectionHeader(void *section);
    void selectRowInSection(void *section, int row, bool dontScroll, bool deselectOthersFirst);
    void flipRowSelectionInSection(void *section, int row);
    bool isRowSelectedInSection(void *section, int row);
    void reportRowInSection(void *section, int row);
    void getSelectedRowsAndSection(juce::SparseSet<int> &rows, void **section);
    // The translation is kept in one set, overwritten by the next call.
    const juce::SparseSet<int> &transformRows(const juce::SparseSet<int> &flatRows, void **section);
    void toggleHeaderOpen(void *section);
    void toggleMoreOrLess(void *section);
    void selectPrevious();
    void selectNext();

    virtual bool otherKeyPressed(const juce::KeyPress &key, int lastRow);
    virtual bool ignoreAllKeyPresses();
    virtual void paintBackground(juce::Graphics &g, int x, int y, int width, int height);

    bool keyPressed(const juce::KeyPress &key) override;

    int getNumRows() override;
    void selectedRowsChanged(int lastRow) override;
    void deleteKeyPressed(int lastRow) override;
    void returnKeyPressed(int lastRow) override;
    void backgroundClicked(const juce::MouseEvent &e) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;
    void paintRowBackground(juce::Graphics &g, int flatRow, int width, int height, bool selected) override;
    void paintCell(juce::Graphics &g, int flatRow, int column, int width, int height, bool selected) override;
    juce::Component *refreshComponentForCell(int flatRow, int column, bool selected,
                                             juce::Component *existing) override;
    void cellClicked(int flatRow, int column, const juce::MouseEvent &e) override;
    void cellDoubleClicked(int flatRow, int column, const juce::MouseEvent &e) override;
    void sortOrderChanged(int column, bool forwards) override;
    int getColumnAutoSizeWidth(int column) override;
    juce::String getCellTooltip(int flatRow, int column) override;
    virtual void mouseEnteredCell(int flatRow, int column, const juce::MouseEvent &e);
    virtual void mouseExitedCell(int flatRow, int column, const juce::MouseEvent &e);
    virtual void mouseMovedInCell(int flatRow, int column, const juce::MouseEvent &e);
    // The listener that reports the pointer over cells.
    juce::MouseListener &getCellPointer();

private:
    using Place = qor::sections::Place;
    class CellPointer;
    Place place(int flatRow);
    // Drops selected rows outside the section of flatRow.
    void keepSelectionIn(int flatRow);
    void changed();

    HierarchicalTableListBoxModel *model_;
    juce::SparseSet<int> translated_;
    std::unique_ptr<CellPointer> pointer_;
};
