/*
** windows/dialogs/name_and_password_content_component.h
** NameAndPasswordContentComponent: the content of the name-and-password
** dialog (430 x 220): a title, the name and password fields (bullets for
** the password), "Remember Me" when the caller asks for it, "Cancel" and
** "Connect". Connect or Return ends the modal wait with 1, Cancel or
** Escape with 0. Nothing is written back here: the dialog copies the
** fields out on 1 only.
** A field can hold no more than the caller's 512-byte place: while one
** holds more than 511 bytes "Connect" is disabled and the title says
** why, so that nothing is cut silently.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor {

class NameAndPasswordContentComponent : public juce::Component,
                                        private juce::TextEditor::Listener,
                                        private juce::Button::Listener {
public:
    static constexpr int maxBytes = 511;

    NameAndPasswordContentComponent(const juce::String &name, const juce::String &password,
                                    bool offerRemember, bool remember);
    ~NameAndPasswordContentComponent() override;

    juce::TextEditor &nameField() { return nameEditor; }
    juce::TextEditor &passwordField() { return passwordEditor; }
    juce::ToggleButton &rememberToggle() { return remember; }
    juce::TextButton &connectButton() { return connect; }
    juce::TextButton &cancelButton() { return cancel; }
    juce::Label &titleLabel() { return title; }
    juce::Label &nameLabel() { return nameCaption; }
    juce::Label &passwordLabel() { return passwordCaption; }

    /* Whether both texts fit the caller's places; brings "Connect" and the
       title up to date (the fields report their changes later). */
    bool fieldsFit();
    /* Empties the password field, so that no copy outlives the dialog. */
    void forgetPassword();

    void resized() override;

private:
    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void buttonClicked(juce::Button *button) override;
    void finish(int result);

    juce::Label title, nameCaption, passwordCaption;
    juce::TextEditor nameEditor;
    juce::TextEditor passwordEditor{"password", juce::juce_wchar(0x2022)};
    juce::ToggleButton remember;
    juce::TextButton cancel, connect;
};

} // namespace qor
