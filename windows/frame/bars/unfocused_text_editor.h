/*
** windows/frame/bars/unfocused_text_editor.h
** A text editor that takes the keyboard focus only when the user clicks
** into it: tabbing never lands in it, and once it loses the focus it
** stops wanting it again.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class UnfocusedTextEditor : public juce::TextEditor {
public:
    UnfocusedTextEditor();

    void mouseDown(const juce::MouseEvent &) override;
    void focusLost(FocusChangeType) override;
};
