/*
** docs/editor/code_token_reader.h
** The reading rules the JavaScript and expression tokenisers share: one
** token from the iterator's position, white space skipped first, typed
** by the token numbers both colour schemes list (Error 0 ... Punctuation
** 9). Identifiers are handed back to the language to classify.
*/
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace qor {

// The token numbers both languages share; the language's own function
// and constant types follow Punctuation.
enum CodeTokenType {
    codeTokenError = 0,
    codeTokenComment,
    codeTokenKeyword,
    codeTokenIdentifier,
    codeTokenInteger,
    codeTokenFloat,
    codeTokenString,
    codeTokenOperator,
    codeTokenBracket,
    codeTokenPunctuation,
};

// The longest identifier a language ever classifies by its text; longer
// ones are plain identifiers, and only their length is counted.
constexpr int codeIdentifierMaxClassified = 16;

// An identifier's first characters (at most codeIdentifierMaxClassified)
// and its whole length; answers the token type.
using CodeIdentifierClassifier = int (*)(const juce::juce_wchar *text, int length);

// Reads exactly one token, leaving the iterator just after it; at least
// one character is consumed unless the iterator stands at the end.
int read_code_token(juce::CodeDocument::Iterator &source, CodeIdentifierClassifier classify);

// A word of the keyword table for its length: tables for lengths 2 to 6,
// and one for every length from 7 to 16.
struct CodeKeywordTables {
    const char *const *byLength[5]; // lengths 2 .. 6, each null-terminated
    const char *const *other;       // lengths 7 .. 16, null-terminated
};
bool code_word_in(const char *const *table, const juce::juce_wchar *text, int length);
bool code_is_reserved_keyword(const CodeKeywordTables &tables, const juce::juce_wchar *text, int length);
// Whether a process-wide name list holds the identifier, exactly.
bool code_name_listed(const juce::StringArray &names, const juce::juce_wchar *text, int length);

} // namespace qor
