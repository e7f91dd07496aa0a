/*
** docs/editor/js_code_tokeniser.cpp
** The JavaScript tokeniser: keyword tables by word length (one for 7 to
** 16 characters), then the two function-name lists, first match wins.
*/
#include "docs/editor/js_code_tokeniser.h"

#include "docs/editor/code_colour_scheme.h"
#include "docs/editor/code_token_reader.h"

#include <iterator>

namespace JSTokeniser {

// Sorts JavaScript identifiers into keywords, known function names and plain identifiers, and
// supplies the matching colours. readNextToken leaves the reading to read_code_token and passes
// classify for it to call on identifiers. classify looks in the fixed keyword tables first and
// then in two process-wide lists, which start empty and grow through addFunctionName, so names
// added later count from the next time a word is read.
juce::StringArray &coreFunctions() {
    static juce::StringArray names;
    return names;
}

juce::StringArray &qorObjectFunctions() {
    static juce::StringArray names;
    return names;
}

namespace {

const char *const keywords2Char[] = {"if", "do", "or", "in", nullptr};
const char *const keywords3Char[] = {"for", "int", "new", "try", "xor", "and", "var", "not", nullptr};
const char *const keywords4Char[] = {"void", "this", "true", "with", "else",
                                     "null", "enum", "case", "goto", nullptr};
const char *const keywords5Char[] = {"while", "bitor", "break", "catch", "class", "compl",
                                     "const", "false", "throw", "final", "or_eq", nullptr};
const char *const keywords6Char[] = {"return", "typeof", "and_eq", "bitand", "delete",
                                     "double", "extern", "friend", "inline", "not_eq",
                                     "public", "sizeof", "static", "switch", "xor_eq", nullptr};
const char *const keywordsOther[] = {"continue", "default", "instanceof", "private",
                                     "protected", "function", "volatile", nullptr};

// The position in the first array is the word length minus 2, so "typeof" (6) is sought in the
// fifth table and "instanceof" (10) in keywordsOther.
const qor::CodeKeywordTables tables = {
    {keywords2Char, keywords3Char, keywords4Char, keywords5Char, keywords6Char}, keywordsOther};

// One-letter words and words over 16 characters never reach the lists, so adding such a name as a
// function does not colour it. A name added under a keyword's spelling stays a keyword, and one
// present in both lists answers as a core function.
int classify(const juce::juce_wchar *text, int length) {
    if (length < 2 || length > qor::codeIdentifierMaxClassified)
        return qor::codeTokenIdentifier;
    if (qor::code_is_reserved_keyword(tables, text, length))
        return qor::codeTokenKeyword;
    if (qor::code_name_listed(coreFunctions(), text, length))
        return JSCodeTokeniser::tokenType_coreFunction;
    if (qor::code_name_listed(qorObjectFunctions(), text, length))
        return JSCodeTokeniser::tokenType_qorObjectFunction;
    return qor::codeTokenIdentifier;
}

// Rows stand in token-type order, so the two function rows must stay at 10 and 11.
const qor::CodeSchemeEntry scheme[] = {
    {"Error", "vov_js_error"},
    {"Comment", "vov_js_comment"},
    {"Keyword", "vov_js_keyword"},
    {"Identifier", "vov_js_identifier"},
    {"Integer", "vov_js_integer"},
    {"Float", "vov_js_float"},
    {"String", "vov_js_string"},
    {"Operator", "vov_js_operator"},
    {"Bracket", "vov_js_bracket"},
    {"Punctuation", "vov_js_punctuation"},
    {"JS Core Function", "vov_js_corefunction"},
    {"Qor JS Object Function", "vov_js_qorfunction"},
};

} // namespace
} // namespace JSTokeniser

int JSCodeTokeniser::readNextToken(juce::CodeDocument::Iterator &source) {
    return qor::read_code_token(source, JSTokeniser::classify);
}

juce::CodeEditorComponent::ColourScheme JSCodeTokeniser::getDefaultColourScheme() {
    return qor::code_colour_scheme(JSTokeniser::scheme, std::size(JSTokeniser::scheme));
}

// The duplicate check is case-sensitive and looks only in the chosen list, so one name can stand
// in both.
void JSCodeTokeniser::addFunctionName(const juce::String &name, long kind) {
    (kind == 0 ? JSTokeniser::coreFunctions() : JSTokeniser::qorObjectFunctions())
        .addIfNotAlreadyThere(name);
}
