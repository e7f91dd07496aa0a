/*
** docs/editor/expr_code_tokeniser.h
** `ExprCodeTokeniser`: the code-generating extension's expression
** language, read by the shared code-token rules; identifiers are
** keywords, named constants ("pi", "e" ...), then the names external
** objects added as core and as user functions (`syntax_addtoken`).
** Main thread only: the name lists have no lock.
*/
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace ExprTokeniser {
juce::StringArray &coreFunctions();
juce::StringArray &userFunctions();
// One of the 26 named constants (none longer than 8 characters).
bool isNamedConstant(const juce::juce_wchar *text, int length);
} // namespace ExprTokeniser

class ExprCodeTokeniser : public juce::CodeTokeniser {
public:
    enum TokenType {
        tokenType_coreFunction = 10,
        tokenType_userFunction = 11,
        tokenType_namedConstant = 12,
    };
    ~ExprCodeTokeniser() override = default;
    int readNextToken(juce::CodeDocument::Iterator &source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
    // Kind 0: a core function; any other: a user function; no duplicates.
    static void addFunctionName(const juce::String &name, long kind);
};
