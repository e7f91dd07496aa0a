/*
** docs/editor/qor_c_plus_plus_code_tokeniser.cpp
** The C++ tokeniser's colours: the ten Lua shares, then the preprocessor.
*/
#include "docs/editor/qor_c_plus_plus_code_tokeniser.h"

#include "docs/editor/code_colour_scheme.h"

#include <iterator>

// Copies the shared colour entries into a local array with one more place and puts the
// preprocessor entry last, where its index, 10, is the preprocessor token type of JUCE's C++
// tokeniser.
juce::CodeEditorComponent::ColourScheme QorCPlusPlusCodeTokeniser::getDefaultColourScheme() {
    qor::CodeSchemeEntry entries[std::size(qor::codeSharedSchemeEntries) + 1];
    for (size_t i = 0; i < std::size(qor::codeSharedSchemeEntries); ++i)
        entries[i] = qor::codeSharedSchemeEntries[i];
    entries[std::size(qor::codeSharedSchemeEntries)] = {"Preprocessor", "vov_cpp_preprocessor"};
    return qor::code_colour_scheme(entries, std::size(entries));
}
