/*
** parameters/snapshots/snapshot_list_view_component.cpp
** The snapshot list's component: refreshing, and the drag to reorder.
*/
#include "parameters/snapshots/snapshot_list_view_component.h"

#include "parameters/snapshots/snapshot_window.h"

#include "qor/message.h"
#include "qor/symbol.h"

namespace qor {

// Fills the view with a list box and turns a drag in it into a move of a snapshot. The list's
// mouse events arrive through the listener added here and removed in the destructor. While
// box_->draggedrow is not negative, mouseDrag keeps the drop position in box_->insertionindex;
// mouseUp then clears both and sends "movesnapshot" to the reference object.
SnapshotListViewComponent::SnapshotListViewComponent(t_snapshotlistview *box)
    : box_(box), model_(box), list_(&model_) {
    addAndMakeVisible(list_);
    list_.addMouseListener(this, true);
}

SnapshotListViewComponent::~SnapshotListViewComponent() { list_.removeMouseListener(this); }

void SnapshotListViewComponent::resized() { list_.setBounds(getLocalBounds()); }

void SnapshotListViewComponent::updateList() {
    list_.updateContent();
    list_.fixSelection();
    list_.repaint();
}

int SnapshotListViewComponent::insertionRow(const juce::MouseEvent &e) {
    const juce::Point<int> at = e.getEventRelativeTo(&list_).getPosition();
    const int flat = list_.getInsertionIndexForPosition(at.x, at.y);
    const int count = model_.snapshotCount();
    // With 4 snapshots, flat positions 0 and 1 both give 0, and 6 gives 5, which is held to 4, the
    // place after the last.
    return juce::jlimit(0, count, flat - 1);
}

void SnapshotListViewComponent::mouseDrag(const juce::MouseEvent &e) {
    if (!box_ || box_->draggedrow < 0)
        return;
    const int row = insertionRow(e);
    if (row != box_->insertionindex) {
        box_->insertionindex = row;
        list_.repaint();
    }
}

// Dropping a snapshot just above or just below itself leaves it there:
// a target after the dragged row counts the row itself out.
void SnapshotListViewComponent::mouseUp(const juce::MouseEvent &) {
    if (!box_ || box_->draggedrow < 0)
        return;
    const qlong from = box_->draggedrow;
    qlong to = box_->insertionindex;
    // Both fields are reset before the edit, so that anything it repaints finds no drag under way.
    box_->draggedrow = -1;
    box_->insertionindex = -1;
    bool moved = false;
    if (to >= 0) {
        // Dragging row 1 to position 3 gives 2, as taking row 1 out shifts later rows up; position
        // 2 gives 1, which is no move.
        if (to > from)
            to -= 1;
        if (to != from && box_->refobject) {
            object *owner = box_->refobject;
            snapshotwindow_edit(owner, [owner, from, to] {
                object_method(owner, gensym("movesnapshot"), reinterpret_cast<void *>(from),
                              reinterpret_cast<void *>(to));
            });
            moved = true;
            list_.selectRow(list_.flatRow(int(to)));
        }
    }
    if (moved)
        list_.updateContent();
    list_.fixSelection();
    list_.repaint();
}

} // namespace qor
