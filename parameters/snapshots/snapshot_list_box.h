/*
** parameters/snapshots/snapshot_list_box.h
** The sectioned list box of the snapshot list: a transparent background,
** a selection that never rests on "New..." and never moves onto it with
** the arrow keys.
*/
#pragma once

#include "parameters/snapshots/snapshot_list_box_model.h"
#include "patcherview/text/hierarchical_list_box.h"

namespace qor {

class SnapshotListBox : public HierarchicalListBox {
public:
    explicit SnapshotListBox(SnapshotListBoxModel *model);

    SnapshotListBoxModel *getModel() const;
    void selectNext();
    void selectPrevious();
    bool keyPressed(const juce::KeyPress &key) override;
    // A selection on "New..." moves to the row above, or goes.
    void fixSelection();
    // The selected row within the section, or -1.
    int getSelectedSnapshot();
    // The flat row of a snapshot row.
    int flatRow(int snapshot);
};

} // namespace qor
