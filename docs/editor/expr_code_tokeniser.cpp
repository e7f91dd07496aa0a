/*
** docs/editor/expr_code_tokeniser.cpp
** The expression-language tokeniser: its keywords (the inlets "in1" ..
** "in19" and outlets "out1" .. "out19" among them), named constants, and
** the two function-name lists, first match wins. One-letter identifiers
** are only compared with the named constants, so "e" is one.
*/
#include "docs/editor/expr_code_tokeniser.h"

#include "docs/editor/code_colour_scheme.h"
#include "docs/editor/code_token_reader.h"

#include <iterator>

namespace ExprTokeniser {

// Classifies the identifiers the shared token reader meets and supplies the colours for the
// results. readNextToken hands the iterator and classify to read_code_token; classify gets a
// word's text and length back and tries keywords, constants and the two name lists in that order.
// The lists are process-wide statics that addFunctionName fills, so a name added once counts for
// every ExprCodeTokeniser. The numbers classify returns are row positions in the scheme table, so
// the two must change together.
juce::StringArray &coreFunctions() {
    static juce::StringArray names;
    return names;
}

juce::StringArray &userFunctions() {
    static juce::StringArray names;
    return names;
}

namespace {

const char *const keywords2Char[] = {"if", "do", "or", "in", nullptr};
const char *const keywords3Char[] = {"for", "xor", "and", "not", "out", "in1", "in2",
                                     "in3", "in4", "in5", "in6", "in7", "in8", "in9", nullptr};
const char *const keywords4Char[] = {"else", "out1", "out2", "out3", "out4", "out5", "out6",
                                     "out7", "out8", "out9", "in10", "in11", "in12", "in13",
                                     "in14", "in15", "in16", "in17", "in18", "in19", nullptr};
const char *const keywords5Char[] = {"out10", "out11", "out12", "out13", "out14", "out15", "out16",
                                     "out17", "out18", "out19", "while", "break", nullptr};
const char *const keywords6Char[] = {"return", nullptr};
const char *const keywordsOther[] = {"continue", nullptr};

// Words are looked up by length, the first five tables standing at length minus 2: "in9" has three
// characters and belongs in keywords3Char, "in10" has four and belongs in keywords4Char. A word
// placed in the table of another length is not found.
const qor::CodeKeywordTables tables = {
    {keywords2Char, keywords3Char, keywords4Char, keywords5Char, keywords6Char}, keywordsOther};

const char *const keywordsChar[] = {
    "pi", "twopi", "halfpi", "invpi", "degtorad", "radtodeg", "e", "ln2", "ln10",
    "log10e", "log2e", "sqrt2", "sqrt1_2", "PI", "TWOPI", "HALFPI", "INVPI", "DEGTORAD",
    "RADTODEG", "E", "LN2", "LN10", "LOG10E", "LOG2E", "SQRT2", "SQRT1_2", nullptr};

// The length is tested before the tables are searched because text holds at most 16 characters
// while length counts the whole word. "PI" is no two-letter keyword and so answers 12, a named
// constant; "x" stays a plain identifier even if it was added as a function, since one-letter
// words skip the lists.
int classify(const juce::juce_wchar *text, int length) {
    if (length == 1)
        return isNamedConstant(text, length) ? ExprCodeTokeniser::tokenType_namedConstant
                                             : qor::codeTokenIdentifier;
    if (length < 2 || length > qor::codeIdentifierMaxClassified)
        return qor::codeTokenIdentifier;
    if (qor::code_is_reserved_keyword(tables, text, length))
        return qor::codeTokenKeyword;
    if (isNamedConstant(text, length))
        return ExprCodeTokeniser::tokenType_namedConstant;
    if (qor::code_name_listed(coreFunctions(), text, length))
        return ExprCodeTokeniser::tokenType_coreFunction;
    if (qor::code_name_listed(userFunctions(), text, length))
        return ExprCodeTokeniser::tokenType_userFunction;
    return qor::codeTokenIdentifier;
}

// The row index is the token type: rows 0 to 9 follow CodeTokenType, rows 10 to 12 the values of
// TokenType.
const qor::CodeSchemeEntry scheme[] = {
    {"Error", "vov_expr_error"},
    {"Comment", "vov_expr_comment"},
    {"Keyword", "vov_expr_keyword"},
    {"Identifier", "vov_expr_identifier"},
    {"Integer", "vov_expr_integer"},
    {"Float", "vov_expr_float"},
    {"String", "vov_expr_string"},
    {"Operator", "vov_expr_operator"},
    {"Bracket", "vov_expr_bracket"},
    {"Punctuation", "vov_expr_punctuation"},
    {"Expr Core Function", "vov_expr_corefunction"},
    {"Expr User Function", "vov_expr_userfunction"},
    {"Expr Named Constant", "vov_expr_namedconstant"},
};

} // namespace

bool isNamedConstant(const juce::juce_wchar *text, int length) {
    // A constant of more than 8 characters would need this limit raised too.
    return length <= 8 && qor::code_word_in(keywordsChar, text, length);
}

} // namespace ExprTokeniser

int ExprCodeTokeniser::readNextToken(juce::CodeDocument::Iterator &source) {
    return qor::read_code_token(source, ExprTokeniser::classify);
}

juce::CodeEditorComponent::ColourScheme ExprCodeTokeniser::getDefaultColourScheme() {
    return qor::code_colour_scheme(ExprTokeniser::scheme, std::size(ExprTokeniser::scheme));
}

void ExprCodeTokeniser::addFunctionName(const juce::String &name, long kind) {
    (kind == 0 ? ExprTokeniser::coreFunctions() : ExprTokeniser::userFunctions())
        .addIfNotAlreadyThere(name);
}
