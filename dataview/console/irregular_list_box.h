/*
** dataview/console/irregular_list_box.h
** A scrolling, selectable list whose rows span whole numbers of lines of
** one line height, each row as many lines as its model says: the console
** shows a message that wraps over three lines as one row three lines high.
** Row components are pooled, so their number stays at the rows in view.
** Main thread only.
*/
#pragma once

#include "dataview/console/irregular_list_box_model.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace qor {

class IrregularListBox : public juce::Component, public juce::SettableTooltipClient {
public:
    /* The model must outlive the box and is never null. */
    IrregularListBox(const juce::String &name, IrregularListBoxModel *model);
    ~IrregularListBox() override;

    void updateContent();
    void setMultipleSelectionEnabled(bool enabled) { multipleSelection_ = enabled; }
    void setLineHeight(int height);
    int getLineHeight() const { return lineHeight_; }
    int getNumRows() const { return rowCount_; }
    int getRowHeight(int row) const;

    int getSelectedRow(int index) const;
    juce::SparseSet<int> getSelectedRows() const { return selection_; }
    int getLastRowSelected() const { return lastSelected_; }
    bool isRowSelected(int row) const { return selection_.contains(row); }
    void selectRow(int row) { selectRowInternal(row, false, true, false); }
    void selectRangeOfRows(int first, int last, bool keepView);
    void flipRowSelection(int row);
    void deselectRow(int row);
    void deselectAllRows();
    void selectRowsBasedOnModifierKeys(int row, juce::ModifierKeys mods, bool onMouseUp);

    int getRowContainingPosition(int x, int y) const;
    juce::Rectangle<int> getRowPosition(int row, bool inBoxCoordinates) const;
    int getVisibleRowWidth() const;
    void scrollToEnsureRowIsOnscreen(int row);
    void repaintRow(int row);
    juce::Viewport &getViewport();
    /* The first row shown, partly or whole; -1 without rows. */
    int getFirstVisibleRow() const;
    int getNumRowComponents() const;

    virtual juce::Image createSnapshotOfRows(const juce::SparseSet<int> &rows, int &x, int &y);
    void startDragAndDrop(const juce::MouseEvent &e, const juce::SparseSet<int> &rows,
                          const juce::var &description, bool toOtherWindows);

    void paint(juce::Graphics &) override;
    void resized() override;
    void visibilityChanged() override;
    bool keyPressed(const juce::KeyPress &) override;
    bool keyStateChanged(bool isKeyDown) override;
    void mouseWheelMove(const juce::MouseEvent &, const juce::MouseWheelDetails &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void mouseMove(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void parentHierarchyChanged() override;
    void colourChanged() override;

    /* The toolkit list box's background colour id. */
    static constexpr int backgroundColourId = 0x1002800;

    class ListViewport;
    class RowComponent;

private:
    friend class ListViewport;
    friend class RowComponent;
    void selectRowInternal(int row, bool keepView, bool clearOthers, bool byMouse);
    // Row starts, kept as a running sum of heights and rebuilt when the
    // row count, a line count or the line height changes (updateContent):
    // a long console is laid out in time independent of its length.
    int startOfRow(int row) const;
    int totalHeight() const;
    int rowAtY(int y) const; // first row whose end is at or below y
    void rebuildStarts();

    IrregularListBoxModel *model_;
    std::unique_ptr<ListViewport> viewport_;
    juce::SparseSet<int> selection_;
    int rowCount_ = 0;
    int lineHeight_ = 22;
    int lastSelected_ = -1;
    bool multipleSelection_ = false;
    bool initialUpdateDone_ = false;
    std::vector<int> starts_; // starts_[r]: top of row r; starts_[rowCount_]: total
};

} // namespace qor
