/*
** graphics/lookandfeel/qor_caret_component.cpp
** The one-unit wide text caret.
*/
#include "graphics/lookandfeel/qor_caret_component.h"

QorCaretComponent::QorCaretComponent(juce::Component *keyFocusOwner)
    : juce::CaretComponent(keyFocusOwner) {}

// The toolkit places the caret and keeps it blinking; only its width is
// this look's.
void QorCaretComponent::setCaretPosition(const juce::Rectangle<int> &characterArea) {
    juce::CaretComponent::setCaretPosition(characterArea);
    setBounds(characterArea.getX(), characterArea.getY(), 1, characterArea.getHeight());
}
