/*
** docs/editor/qor_lua_code_tokeniser.cpp
** The Lua tokeniser's colours and name lists.
*/
#include "docs/editor/qor_lua_code_tokeniser.h"

#include "docs/editor/code_colour_scheme.h"

#include <iterator>

namespace QorLuaTokeniser {

// Hands the shared colour entries on unchanged, so a change to them recolours Lua and C++ alike,
// and keeps two static name lists, each created on first use and living until the program ends,
// which addFunctionName fills.
juce::StringArray &coreFunctions() {
    static juce::StringArray names;
    return names;
}

juce::StringArray &userFunctions() {
    static juce::StringArray names;
    return names;
}

} // namespace QorLuaTokeniser

juce::CodeEditorComponent::ColourScheme QorLuaCodeTokeniser::getDefaultColourScheme() {
    return qor::code_colour_scheme(qor::codeSharedSchemeEntries, std::size(qor::codeSharedSchemeEntries));
}

void QorLuaCodeTokeniser::addFunctionName(const juce::String &name, long kind) {
    (kind == 0 ? QorLuaTokeniser::coreFunctions() : QorLuaTokeniser::userFunctions())
        .addIfNotAlreadyThere(name);
}
