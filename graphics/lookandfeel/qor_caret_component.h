/*
** graphics/lookandfeel/qor_caret_component.h
** The text caret: where the toolkit puts it, but always one unit wide.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QorCaretComponent : public juce::CaretComponent {
public:
    explicit QorCaretComponent(juce::Component *keyFocusOwner);

    void setCaretPosition(const juce::Rectangle<int> &characterArea) override;
};
