/*
** docs/editor/code_token_reader.cpp
** The token reader of the JavaScript and expression tokenisers. The end
** of the text reads as the character 0. Reading is one forward pass with
** one character of look-ahead, except for numbers: each of their four
** forms (float, hexadecimal, octal, decimal) starts again from the
** token's first character, and the first that succeeds decides.
*/
#include "docs/editor/code_token_reader.h"

#include <cstring>

namespace qor {
namespace {

using Iterator = juce::CodeDocument::Iterator;
using juce::juce_wchar;

bool is_digit(juce_wchar c) { return c >= '0' && c <= '9'; }
bool is_octal(juce_wchar c) { return c >= '0' && c <= '7'; }
bool is_hex(juce_wchar c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_identifier_start(juce_wchar c) {
    return juce::CharacterFunctions::isLetter(c) || c == '_' || c == '@';
}
bool is_identifier_body(juce_wchar c) {
    return juce::CharacterFunctions::isLetterOrDigit(c) || c == '_' || c == '@';
}

int skip_digits(Iterator &s, bool (*digit)(juce_wchar)) {
    int n = 0;
    while (digit(s.peekNextChar())) {
        s.skip();
        ++n;
    }
    return n;
}

// One optional l, L, u or U, and then no letter or digit may follow: a
// number takes at most one suffix letter.
bool skip_number_suffix(Iterator &s) {
    const juce_wchar c = s.peekNextChar();
    if (c == 'l' || c == 'L' || c == 'u' || c == 'U')
        s.skip();
    return !juce::CharacterFunctions::isLetterOrDigit(s.peekNextChar());
}

// Nothing is checked after a float: a letter that follows starts the
// next token.
bool parse_float(Iterator &s) {
    int digits = skip_digits(s, is_digit);
    bool point = false;
    if (s.peekNextChar() == '.') {
        s.skip();
        point = true;
        digits += skip_digits(s, is_digit);
    }
    if (digits == 0)
        return false;
    bool exponent = false;
    juce_wchar c = s.peekNextChar();
    if (c == 'e' || c == 'E') {
        s.skip();
        c = s.peekNextChar();
        if (c == '+' || c == '-')
            s.skip();
        if (skip_digits(s, is_digit) == 0)
            return false;
        exponent = true;
    }
    c = s.peekNextChar();
    if (c == 'f' || c == 'F') {
        s.skip();
        return true;
    }
    return point || exponent;
}

bool parse_hex(Iterator &s) {
    if (s.nextChar() != '0')
        return false;
    const juce_wchar x = s.nextChar();
    if (x != 'x' && x != 'X')
        return false;
    return skip_digits(s, is_hex) > 0 && skip_number_suffix(s);
}

bool parse_octal(Iterator &s) {
    if (s.nextChar() != '0' || !is_octal(s.peekNextChar()))
        return false;
    skip_digits(s, is_octal);
    return skip_number_suffix(s);
}

bool parse_decimal(Iterator &s) { return skip_digits(s, is_digit) > 0 && skip_number_suffix(s); }

// The number's type, the iterator after it; or 0 with the iterator left
// where it started.
int parse_number(Iterator &s) {
    const Iterator start = s;
    if (parse_float(s))
        return codeTokenFloat;
    s = start;
    if (parse_hex(s))
        return codeTokenInteger;
    s = start;
    if (parse_octal(s))
        return codeTokenInteger;
    s = start;
    if (parse_decimal(s))
        return codeTokenInteger;
    s = start;
    return 0;
}

// An escaped character (a quote, a line break) never ends the string; an
// unterminated one runs to the end of the text.
int read_string(Iterator &s) {
    const juce_wchar quote = s.nextChar();
    while (!s.isEOF()) {
        const juce_wchar c = s.nextChar();
        if (c == '\\') {
            if (!s.isEOF())
                s.skip();
        } else if (c == quote) {
            break;
        }
    }
    return codeTokenString;
}

// Block comments do not nest, and the star of the opening "/*" cannot
// close one.
int read_slash(Iterator &s) {
    s.skip();
    const juce_wchar c = s.peekNextChar();
    if (c == '=') {
        s.skip();
        return codeTokenOperator;
    }
    if (c == '/') {
        s.skipToEndOfLine();
        return codeTokenComment;
    }
    if (c == '*') {
        s.skip();
        bool star = false;
        while (!s.isEOF()) {
            const juce_wchar d = s.nextChar();
            if (star && d == '/')
                break;
            star = d == '*';
        }
        return codeTokenComment;
    }
    return codeTokenOperator;
}

// A minus sign directly before a number is its sign, whatever precedes.
int read_minus(Iterator &s) {
    s.skip();
    if (const int number = parse_number(s))
        return number;
    const juce_wchar c = s.peekNextChar();
    if (c == '-' || c == '=')
        s.skip();
    return codeTokenOperator;
}

void skip_if(Iterator &s, juce_wchar c) {
    if (s.peekNextChar() == c)
        s.skip();
}

int read_operator(Iterator &s, juce_wchar c) {
    s.skip();
    switch (c) {
    case '+': {
        const juce_wchar d = s.peekNextChar();
        if (d == '+' || d == '=')
            s.skip();
        break;
    }
    case '*':
    case '%':
    case '=':
    case '!':
        skip_if(s, '=');
        break;
    case '<':
    case '>':
    case '&':
    case '^':
    case '|':
        if (s.peekNextChar() == '=') {
            s.skip();
        } else if (s.peekNextChar() == c) {
            s.skip();
            skip_if(s, '=');
        }
        break;
    default: // '?', '~'
        break;
    }
    return codeTokenOperator;
}

int read_identifier(Iterator &s, CodeIdentifierClassifier classify) {
    juce_wchar text[codeIdentifierMaxClassified + 1] = {};
    int length = 0;
    do {
        const juce_wchar c = s.nextChar();
        if (length < codeIdentifierMaxClassified)
            text[length] = c;
        ++length;
    } while (is_identifier_body(s.peekNextChar()));
    return classify(text, length);
}

} // namespace

int read_code_token(Iterator &source, CodeIdentifierClassifier classify) {
    source.skipWhitespace();
    const juce_wchar c = source.peekNextChar();
    switch (c) {
    case 0:
        source.skip();
        return codeTokenError;
    case '"':
    case '\'':
        return read_string(source);
    case '(': case ')': case '[': case ']': case '{': case '}':
        source.skip();
        return codeTokenBracket;
    case ',': case ':': case ';':
        source.skip();
        return codeTokenPunctuation;
    case '.':
        if (const int number = parse_number(source))
            return number;
        source.skip();
        return codeTokenPunctuation;
    case '-':
        return read_minus(source);
    case '/':
        return read_slash(source);
    case '+': case '*': case '%': case '=': case '!': case '<': case '>': case '&': case '^':
    case '|': case '?': case '~':
        return read_operator(source, c);
    default:
        break;
    }
    if (is_digit(c)) {
        if (const int number = parse_number(source))
            return number;
        source.skip();
        return codeTokenError;
    }
    if (is_identifier_start(c))
        return read_identifier(source, classify);
    source.skip();
    return codeTokenError;
}

bool code_word_in(const char *const *table, const juce_wchar *text, int length) {
    for (; *table; ++table) {
        const char *word = *table;
        int i = 0;
        while (i < length && word[i] && juce_wchar(static_cast<unsigned char>(word[i])) == text[i])
            ++i;
        if (i == length && word[i] == 0)
            return true;
    }
    return false;
}

bool code_is_reserved_keyword(const CodeKeywordTables &tables, const juce_wchar *text, int length) {
    if (length >= 2 && length <= 6)
        return code_word_in(tables.byLength[length - 2], text, length);
    if (length >= 7 && length <= codeIdentifierMaxClassified)
        return code_word_in(tables.other, text, length);
    return false;
}

bool code_name_listed(const juce::StringArray &names, const juce_wchar *text, int length) {
    for (const juce::String &name : names) {
        if (name.length() != length)
            continue;
        auto p = name.getCharPointer();
        int i = 0;
        while (i < length && p.getAndAdvance() == text[i])
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

} // namespace qor
