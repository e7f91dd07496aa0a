/*
** parameters/snapshots/snapshot_list_view_component.h
** The view component of the snapshot list view box: the list box filling
** it, and the drag that reorders snapshots, followed through the list's
** mouse events.
*/
#pragma once

#include "parameters/snapshots/snapshot_list_box.h"
#include "parameters/snapshots/snapshot_list_box_model.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct t_snapshotlistview;

namespace qor {

class SnapshotListViewComponent : public juce::Component {
public:
    explicit SnapshotListViewComponent(t_snapshotlistview *box);
    ~SnapshotListViewComponent() override;

    // The content read again, the selection fixed, and a repaint.
    void updateList();
    SnapshotListBox &getListBox() { return list_; }
    SnapshotListBoxModel &getModel() { return model_; }

    void resized() override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    int insertionRow(const juce::MouseEvent &e);

    t_snapshotlistview *box_;
    SnapshotListBoxModel model_;
    SnapshotListBox list_;
};

// The class name the box protocol uses for it.
using snapshotlistviewComponent = SnapshotListViewComponent;

} // namespace qor
