/*
** docs/editor/qor_lua_code_tokeniser.h
** `QorLuaCodeTokeniser`: Lua read by the toolkit's own Lua tokeniser,
** coloured with the expression language's theme colours. Its two
** function-name lists are kept for `syntax_addtoken` but colour nothing:
** the toolkit's reader does not consult them.
*/
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace QorLuaTokeniser {
juce::StringArray &coreFunctions();
juce::StringArray &userFunctions();
} // namespace QorLuaTokeniser

class QorLuaCodeTokeniser : public juce::LuaTokeniser {
public:
    ~QorLuaCodeTokeniser() override = default;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
    // Kind 0: a core function; any other: a user function; no duplicates.
    static void addFunctionName(const juce::String &name, long kind);
};
