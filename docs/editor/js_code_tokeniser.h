/*
** docs/editor/js_code_tokeniser.h
** `JSCodeTokeniser`: JavaScript read by the shared code-token rules,
** identifiers classified as keywords, then as the names external objects
** added as core functions and as object functions (`syntax_addtoken`).
** Main thread only: the name lists have no lock.
*/
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace JSTokeniser {
// The process-wide name lists, grown by addFunctionName only.
juce::StringArray &coreFunctions();
juce::StringArray &qorObjectFunctions();
} // namespace JSTokeniser

class JSCodeTokeniser : public juce::CodeTokeniser {
public:
    enum TokenType {
        tokenType_coreFunction = 10,
        tokenType_qorObjectFunction = 11,
    };
    ~JSCodeTokeniser() override = default;
    int readNextToken(juce::CodeDocument::Iterator &source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
    // Kind 0: a core function; any other: an object function. A name
    // already listed is not added again.
    static void addFunctionName(const juce::String &name, long kind);
};
