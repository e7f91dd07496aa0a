/*
** patcherview/text/hierarchical_list_box.h
** A list box whose rows are grouped into the sections of a model: each
** section may show a header, be open or closed and show only its first
** rows. The list maps the toolkit's flat rows to (section, row within it,
** header), paints rows from the model's texts, fonts and colours unless
** the model paints them, and moves the selection over selectable rows,
** wrapping round when the model wants it.
*/
#pragma once

#include "patcherview/text/hierarchical_list_box_model.h"
#include "patcherview/text/section_rows.h"

#include <juce_gui_basics/juce_gui_basics.h>

class HierarchicalListBox : public juce::ListBox, public juce::ListBoxModel {
public:
    HierarchicalListBox(const juce::String &name, HierarchicalListBoxModel *model);
    ~HierarchicalListBox() override;

    HierarchicalListBoxModel *getModel() const;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &e) override;
    // Up and down move the selection; other keys go to the model.
    bool otherKeyPressed(const juce::KeyPress &key, int lastRow);
    void deleteKeyPressed(int lastRow) override;
    void returnKeyPressed(int lastRow) override;
    void selectNext();
    void selectPrevious();
    juce::Component *refreshComponentForRow(int row, bool selected, juce::Component *existing) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;
    void selectedRowsChanged(int lastRow) override;
    bool keyPressed(const juce::KeyPress &key) override;

    // The section of a flat row, the row within it (-1: its header), and
    // whether it is the header; no section for a row outside them all.
    void rowToSectionAndRow(int row, void *&section, int &rowInSection, bool &isHeader);
    void sectionAndRowToRow(void *section, int rowInSection, int &row);
    int sectionRowCount(void *section);

    void toggleHeaderOpen(void *section);
    void toggleMoreOrLess(void *section);
    void setHeaderOpen(void *section, bool open);
    void scrollToSectionHeader(void *section);
    void transformRows(const juce::SparseSet<int> &rows, void *&section, juce::SparseSet<int> &out);

private:
    using Place = qor::sections::Place;
    Place place(int row);
    void changed();

    HierarchicalListBoxModel *model_;
    // A header click right of this toggles showing all rows.
    int moreOrLessThreshold_ = 0;
};
