/*
** parameters/snapshots/snapshot_label.cpp
** The snapshot row's name editor.
*/
#include "parameters/snapshots/snapshot_label.h"

#include "graphics/lookandfeel/theme_colour.h"

namespace qor {

// Keeps a name editor placed inside its parent row and opens it once it has a parent. The
// callbacks for changes of size, position and parent lead to place(), which works out the bounds
// from the row's size and the inset. Closing the editor reaches onClosed later, through the
// message queue.
SnapshotLabel::SnapshotLabel() {
    // The last false means that losing focus keeps the typed text instead of discarding it.
    setEditable(true, true, false);
    setColour(juce::TextEditor::backgroundColourId, theme_colour("inspector_texteditor_background"));
    setColour(juce::TextEditor::highlightColourId, theme_colour("inspector_selection"));
    setColour(juce::TextEditor::textColourId, theme_colour("qorwindow_posttext"));
}

void SnapshotLabel::setLeftInset(int inset) {
    inset_ = inset;
    place();
}

void SnapshotLabel::place() {
    juce::Component *row = getParentComponent();
    if (!row)
        return;
    const juce::Rectangle<int> wanted(inset_, 2, juce::jmax(0, row->getWidth() - 56),
                                      juce::jmax(0, row->getHeight() - 4));
    // setBounds calls resized() and moved(), which come back here; the comparison ends that
    // recursion.
    if (getBounds() != wanted)
        setBounds(wanted);
}

void SnapshotLabel::resized() {
    place();
    juce::Label::resized();
}

void SnapshotLabel::moved() { place(); }

void SnapshotLabel::parentHierarchyChanged() {
    juce::Label::parentHierarchyChanged();
    if (!getParentComponent())
        return;
    place();
    if (!isBeingEdited())
        showEditor();
}

void SnapshotLabel::parentSizeChanged() { place(); }

// The label keeps the typed text as any label does; the owner hears once
// the editor is gone.
void SnapshotLabel::editorAboutToBeHidden(juce::TextEditor *editor) {
    juce::Label::editorAboutToBeHidden(editor);
    if (onClosed) {
        auto call = onClosed;
        // The lambda holds its own copy of the callback, so the owner may delete the label from
        // inside it.
        juce::MessageManager::callAsync([call, safe = juce::Component::SafePointer<SnapshotLabel>(this)] {
            if (safe)
                call();
        });
    }
}

} // namespace qor
