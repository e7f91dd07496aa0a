/*
** docs/editor/code_colour_scheme.cpp
** Colour schemes of the tokenisers, read from the theme at every call so
** that a change of theme recolours open editors.
*/
#include "docs/editor/code_colour_scheme.h"

#include "styles/colors/jcolor_juce.h"

#include "qor/symbol.h"

namespace qor {

juce::CodeEditorComponent::ColourScheme code_colour_scheme(const CodeSchemeEntry *entries, size_t count) {
    juce::CodeEditorComponent::ColourScheme scheme;
    for (size_t i = 0; i < count; ++i) {
        juce::Colour colour(0x00000000u);
        jcolor_getjucecolor(gensym(entries[i].colourName), colour);
        scheme.set(entries[i].tokenName, colour);
    }
    return scheme;
}

const CodeSchemeEntry codeSharedSchemeEntries[10] = {
    {"Error", "vov_expr_error"},       {"Comment", "vov_expr_comment"},
    {"Keyword", "vov_expr_keyword"},   {"Operator", "vov_expr_operator"},
    {"Identifier", "vov_expr_identifier"}, {"Integer", "vov_expr_integer"},
    {"Float", "vov_expr_float"},       {"String", "vov_expr_string"},
    {"Bracket", "vov_expr_bracket"},   {"Punctuation", "vov_expr_punctuation"},
};

} // namespace qor
