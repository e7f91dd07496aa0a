/*
** windows/dialogs/name_and_password_content_component.cpp
** NameAndPasswordContentComponent: layout, keys and the length check.
*/
#include "windows/dialogs/name_and_password_content_component.h"

namespace qor {

namespace {
// Lays out the name and password form and decides when it may be confirmed. Each edit runs
// fieldsFit, which sets the Connect button and the title together from the byte lengths of both
// texts. Buttons and keys meet in finish, which checks the lengths once more before it ends the
// modal state with 1. The texts stay in the fields until the caller has read them and the password
// is cleared.
const char *const kTitle = "enter name and password";
} // namespace

NameAndPasswordContentComponent::NameAndPasswordContentComponent(const juce::String &name,
                                                                 const juce::String &password,
                                                                 bool offerRemember,
                                                                 bool rememberOn) {
    title.setText(kTitle, juce::dontSendNotification);
    title.setJustificationType(juce::Justification::centred);
    nameCaption.setText("Name:", juce::dontSendNotification);
    passwordCaption.setText("Password:", juce::dontSendNotification);
    // The dialog is white whatever the look and feel's own scheme.
    for (juce::Label *l : {&title, &nameCaption, &passwordCaption}) {
        l->setColour(juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible(*l);
    }
    // The false argument sends no change message, which is why the constructor calls fieldsFit
    // itself at the end.
    nameEditor.setText(name, false);
    passwordEditor.setText(password, false);
    for (juce::TextEditor *e : {&nameEditor, &passwordEditor}) {
        // Keeps Return and Escape with the field, so a parent does not act on the same key press
        // as well.
        e->setEscapeAndReturnKeysConsumed(true);
        e->addListener(this);
        addAndMakeVisible(*e);
    }
    remember.setButtonText(offerRemember ? "Remember Me" : "");
    remember.setToggleState(rememberOn, juce::dontSendNotification);
    remember.setColour(juce::ToggleButton::textColourId, juce::Colours::black);
    remember.setColour(juce::ToggleButton::tickColourId, juce::Colours::black);
    remember.setColour(juce::ToggleButton::tickDisabledColourId, juce::Colours::grey);
    // Added hidden, then shown only if offered; the toggle state is set either way.
    addChildComponent(remember);
    remember.setVisible(offerRemember);
    cancel.setButtonText("Cancel");
    connect.setButtonText("Connect");
    for (juce::TextButton *b : {&cancel, &connect}) {
        b->addListener(this);
        addAndMakeVisible(*b);
    }
    // Setting the size runs resized, which measures the captions, so their texts must already be
    // in place.
    setSize(430, 220);
    fieldsFit();
}

NameAndPasswordContentComponent::~NameAndPasswordContentComponent() {
    forgetPassword();
    nameEditor.removeListener(this);
    passwordEditor.removeListener(this);
}

// JUCE's clear also empties the undo history, so undo cannot bring the password back.
void NameAndPasswordContentComponent::forgetPassword() { passwordEditor.clear(); }

void NameAndPasswordContentComponent::resized() {
    title.setBounds(50, 24, getWidth() - 100, 46);
    for (auto [label, y] : {std::pair{&nameCaption, 75}, std::pair{&passwordCaption, 105}}) {
        const int w = label->getFont().getStringWidth(label->getText());
        // Captions are aligned on the right: a text 60 wide starts at 110 and its label ends at
        // 175, 5 short of the fields.
        label->setBounds(170 - w, y, w + 5, 25);
    }
    nameEditor.setBounds(180, 75, 230, 25);
    passwordEditor.setBounds(180, 105, 230, 25);
    remember.setBounds(108, 140, 300, 18);
    cancel.setBounds(237, 180, 79, 23);
    connect.setBounds(330, 180, 79, 23);
}

bool NameAndPasswordContentComponent::fieldsFit() {
    juce::String why;
    // The limit counts UTF-8 bytes, not characters: 300 letters "é" take 600 bytes and do not fit,
    // while exactly 511 bytes do. When both texts are too long, the title speaks of the name.
    if (nameEditor.getText().getNumBytesAsUTF8() > size_t(maxBytes))
        why = "the name is longer than 511 bytes";
    else if (passwordEditor.getText().getNumBytesAsUTF8() > size_t(maxBytes))
        why = "the password is longer than 511 bytes";
    connect.setEnabled(why.isEmpty());
    title.setText(why.isEmpty() ? juce::String(kTitle) : why, juce::dontSendNotification);
    return why.isEmpty();
}

void NameAndPasswordContentComponent::finish(int result) {
    // Return arrives here even while Connect is disabled, so the lengths are checked again and the
    // dialog stays open if a text is too long.
    if (result == 1 && !fieldsFit())
        return;
    if (juce::Component *modal = juce::Component::getCurrentlyModalComponent())
        if (modal == this || modal->isParentOf(this))
            modal->exitModalState(result);
}

void NameAndPasswordContentComponent::textEditorTextChanged(juce::TextEditor &) { fieldsFit(); }

void NameAndPasswordContentComponent::textEditorReturnKeyPressed(juce::TextEditor &) { finish(1); }

void NameAndPasswordContentComponent::textEditorEscapeKeyPressed(juce::TextEditor &) { finish(0); }

void NameAndPasswordContentComponent::buttonClicked(juce::Button *button) {
    if (button == &connect)
        finish(1);
    else if (button == &cancel)
        finish(0);
}

} // namespace qor
