/*
** windows/dialogs/modal_editor_component.h
** ModalEditorComponent: the content of the modal text editor window: a
** title label, a multi-line editor holding the text, and OK and Cancel,
** which end the window's modal wait with 1 and 0. Return clicks OK when
** the window lets Return confirm; Escape clicks Cancel. Dragging the
** background moves the window.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor {

class ModalEditorComponent : public juce::Component,
                             public juce::Button::Listener,
                             public juce::TextEditor::Listener {
public:
    ModalEditorComponent(juce::Component *window, const juce::String &text,
                         const juce::String &title, bool returnConfirms);
    ~ModalEditorComponent() override;

    void getText(juce::String &out) const { out = editor->getText(); }
    juce::TextEditor &getEditor() { return *editor; }
    juce::TextButton &getOkButton() { return *okButton; }
    juce::TextButton &getCancelButton() { return *cancelButton; }
    juce::Label &getLabel() { return *label; }

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void buttonClicked(juce::Button *button) override;
    void textEditorTextChanged(juce::TextEditor &) override {}
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override {}

private:
    std::unique_ptr<juce::TextEditor> editor;
    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::Label> label;
    juce::Component *window;
    int dragStartX = 0;
    int dragStartY = 0;
};

} // namespace qor
