/*
** docs/editor/qor_c_plus_plus_code_tokeniser.h
** `QorCPlusPlusCodeTokeniser`: C++ read by the toolkit's own tokeniser,
** coloured with the expression language's theme colours and a
** preprocessor colour of its own.
*/
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

class QorCPlusPlusCodeTokeniser : public juce::CPlusPlusCodeTokeniser {
public:
    ~QorCPlusPlusCodeTokeniser() override = default;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};
