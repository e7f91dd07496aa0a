/*
** parameters/snapshots/snapshot_list_box.cpp
** The snapshot list box's selection rules.
*/
#include "parameters/snapshots/snapshot_list_box.h"

namespace qor {

SnapshotListBox::SnapshotListBox(SnapshotListBoxModel *model) : HierarchicalListBox("snapshots", model) {
    setColour(juce::ListBox::backgroundColourId, juce::Colour(0x00000000));
    setColour(juce::ListBox::outlineColourId, juce::Colour(0x00000000));
    setRowHeight(SnapshotListBoxModel::kRowHeight);
}

// The cast holds because the constructor accepts only a SnapshotListBoxModel; another kind of
// model set through the base class would break it.
SnapshotListBoxModel *SnapshotListBox::getModel() const {
    return static_cast<SnapshotListBoxModel *>(HierarchicalListBox::getModel());
}

int SnapshotListBox::flatRow(int snapshot) {
    void *section = getModel() ? getModel()->getSectionAtIndex(0) : nullptr;
    int row = 0;
    sectionAndRowToRow(section, snapshot, row);
    return row;
}

int SnapshotListBox::getSelectedSnapshot() {
    const int flat = getSelectedRow();
    if (flat < 0)
        return -1;
    void *section = nullptr;
    int row = -1;
    bool header = false;
    // Flat rows count the section header too, so a selected header ends up as -1, just as no
    // selection does.
    rowToSectionAndRow(flat, section, row, header);
    return section && !header ? row : -1;
}

// Snapshots fill rows 0 to count - 1: with three of them and row 2 selected, 2 + 1 >= 3 stops the
// move short of "New...".
void SnapshotListBox::selectNext() {
    SnapshotListBoxModel *m = getModel();
    const int at = getSelectedSnapshot();
    if (m && at >= 0 && at + 1 >= m->snapshotCount())
        return;
    HierarchicalListBox::selectNext();
}

void SnapshotListBox::selectPrevious() { HierarchicalListBox::selectPrevious(); }

// Both arrow keys count as handled even when the selection stays put, so the base class never
// applies its own move to them.
bool SnapshotListBox::keyPressed(const juce::KeyPress &key) {
    if (key.isKeyCode(juce::KeyPress::downKey)) {
        selectNext();
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::upKey)) {
        selectPrevious();
        return true;
    }
    return HierarchicalListBox::keyPressed(key);
}

void SnapshotListBox::fixSelection() {
    SnapshotListBoxModel *m = getModel();
    const int at = getSelectedSnapshot();
    if (m && at >= 0 && m->isNewRow(at)) {
        if (at > 0)
            selectRow(flatRow(at - 1));
        else
            deselectAllRows();
    }
    // The selection is read again because the step above may have moved or cleared it; the model
    // gets the final row, or -1.
    if (m) {
        void *section = m->getSectionAtIndex(0);
        m->selectedRowsChangedInSection(section, getSelectedSnapshot());
    }
}

} // namespace qor
