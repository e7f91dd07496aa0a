/*
** docs/editor/code_colour_scheme.h
** A tokeniser's colour scheme built from the current theme: one entry a
** token type, in type order, each colour starting fully transparent so
** that a name the theme lacks hides that type's text rather than
** guessing a colour.
*/
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstddef>

namespace qor {

struct CodeSchemeEntry {
    const char *tokenName;
    const char *colourName;
};

juce::CodeEditorComponent::ColourScheme code_colour_scheme(const CodeSchemeEntry *entries, size_t count);

// The entries Lua and C++ share: the toolkit's token numbers under the
// expression language's colours (C++ adds its preprocessor).
extern const CodeSchemeEntry codeSharedSchemeEntries[10];

} // namespace qor
