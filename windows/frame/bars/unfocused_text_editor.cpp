/*
** windows/frame/bars/unfocused_text_editor.cpp
** The text editor that is focused by a click only.
*/
#include "windows/frame/bars/unfocused_text_editor.h"

// Wants the keyboard focus only from a click until the focus is next lost, so tabbing passes the
// editor by.
UnfocusedTextEditor::UnfocusedTextEditor() : juce::TextEditor(juce::String(), 0) {
    setWantsKeyboardFocus(false);
}

void UnfocusedTextEditor::mouseDown(const juce::MouseEvent &e) {
    if (!hasKeyboardFocus(true)) {
        // The wish must be set before the grab, because grabKeyboardFocus gives the focus only to
        // a component that wants it.
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
    juce::TextEditor::mouseDown(e);
}

void UnfocusedTextEditor::focusLost(FocusChangeType cause) {
    setWantsKeyboardFocus(false);
    juce::TextEditor::focusLost(cause);
}
