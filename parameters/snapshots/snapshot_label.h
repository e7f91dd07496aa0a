/*
** parameters/snapshots/snapshot_label.h
** The in-place name editor of a snapshot row: a label that places itself
** inside its row beside the icons and opens its text editor as soon as it
** has a parent.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qor {

class SnapshotLabel : public juce::Label {
public:
    SnapshotLabel();
    // Where the text starts in the row.
    void setLeftInset(int inset);
    // Called once the editor closes (Return, Escape or loss of focus).
    std::function<void()> onClosed;

    void parentHierarchyChanged() override;
    void parentSizeChanged() override;
    // The list makes a row's component fill the row: the label moves back
    // beside the icons.
    void resized() override;
    void moved() override;
    void editorAboutToBeHidden(juce::TextEditor *editor) override;

private:
    void place();
    int inset_ = 54;
};

} // namespace qor
