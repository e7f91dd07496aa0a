/*
** windows/dialogs/modal_editor_component.cpp
** ModalEditorComponent: layout, painting and the buttons of the modal
** text editor.
*/
#include "windows/dialogs/modal_editor_component.h"

#include "files/translation/translation_string.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "qor/symbol.h"

namespace qor {

// Builds the editor's content and turns its buttons and keys into a modal result. Return and
// Escape in the text field click the matching button, so keys and mouse share buttonClicked, which
// ends the modal state with 1 or 0. The text stays in the field for the owner to read after the
// wait. The window pointer is not owned; it serves as the target for dragging and for the modal
// exit.
ModalEditorComponent::ModalEditorComponent(juce::Component *w, const juce::String &text,
                                           const juce::String &title, bool returnConfirms)
    : window(w) {
    editor = std::make_unique<juce::TextEditor>();
    editor->setMultiLine(true, true);
    // When Return starts a new line, JUCE inserts it and does not call textEditorReturnKeyPressed.
    // Confirming by key therefore depends on this setting.
    editor->setReturnKeyStartsNewLine(!returnConfirms);
    editor->setScrollbarsShown(true);
    editor->setFont(juce::Font(14.0f));
    editor->setColour(juce::TextEditor::backgroundColourId, theme_colour("vov_background"));
    editor->setColour(juce::TextEditor::textColourId, theme_colour("vov_defaulttext"));
    editor->setColour(juce::TextEditor::highlightColourId, theme_colour("vov_hilite"));
    editor->setText(text, false);
    editor->addListener(this);
    addAndMakeVisible(*editor);
    okButton = std::make_unique<juce::TextButton>(String_tr("OK"));
    cancelButton = std::make_unique<juce::TextButton>(String_tr("Cancel"));
    for (juce::TextButton *b : {okButton.get(), cancelButton.get()}) {
        b->addListener(this);
        addAndMakeVisible(*b);
    }
    label = std::make_unique<juce::Label>("", title);
    label->setColour(juce::Label::textColourId, theme_colour("toolbar_enabled_off"));
    label->setBorderSize({});
    addAndMakeVisible(*label);
}

ModalEditorComponent::~ModalEditorComponent() {
    editor->removeListener(this);
    okButton->removeListener(this);
    cancelButton->removeListener(this);
    label.reset();
    okButton.reset();
    cancelButton.reset();
    editor.reset();
}

void ModalEditorComponent::mouseDown(const juce::MouseEvent &) {
    if (window) {
        dragStartX = window->getX();
        dragStartY = window->getY();
    }
}

// The new place is the position saved at mouseDown plus the whole screen movement since then, so
// the window's own motion does not add up. A window at x = 200, pressed at 300 and dragged to 340,
// goes to 240.
void ModalEditorComponent::mouseDrag(const juce::MouseEvent &e) {
    if (window)
        window->setTopLeftPosition(dragStartX + e.getScreenX() - e.getMouseDownScreenX(),
                                   dragStartY + e.getScreenY() - e.getMouseDownScreenY());
}

void ModalEditorComponent::paint(juce::Graphics &g) {
    g.fillAll(theme_colour("projectwindow_background"));
}

void ModalEditorComponent::resized() {
    const int w = getWidth(), h = getHeight();
    // At 418 x 260 the editor is 375 x 169. OK then starts at x = 344, and Cancel spans 285 to
    // 336, leaving a gap of 8.
    editor->setBounds(21, 44, w - 43, h - 91);
    okButton->setBounds(w - 74, h - 36, 51, 18);
    cancelButton->setBounds(w - 133, h - 36, 51, 18);
    const int textWidth = label->getFont().getStringWidth(label->getText());
    label->setBounds(21, 17, textWidth + 7, 18);
}

void ModalEditorComponent::buttonClicked(juce::Button *button) {
    // The modal state belongs to the window; the component stands in for it when there is none.
    juce::Component *modal = window ? window : this;
    // Buttons are told apart by their translated captions, so these strings must stay the same as
    // those in the constructor.
    if (button->getButtonText() == String_tr("OK"))
        modal->exitModalState(1);
    else if (button->getButtonText() == String_tr("Cancel"))
        modal->exitModalState(0);
}

void ModalEditorComponent::textEditorReturnKeyPressed(juce::TextEditor &) {
    // triggerClick is asynchronous in JUCE: the modal state ends after this key callback has
    // returned.
    okButton->triggerClick();
}

void ModalEditorComponent::textEditorEscapeKeyPressed(juce::TextEditor &) {
    cancelButton->triggerClick();
}

} // namespace qor
