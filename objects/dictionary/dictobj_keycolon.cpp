/*
** objects/dictionary/dictobj_keycolon.cpp
** Key-colon text rewritten as JSON text.
**
** Format: words separated by spaces; ":", "{" and "}" are tokens of their
** own outside double quotes. A quoted token runs to the next double quote
** (no escapes) and loses its quotes, except that "{", "}" and ":" keep
** them so that they are not taken for syntax. From the second token on,
** every ":" at brace depth 0 ends a key (the token before it); the value
** runs up to the next entry's key. Values:
**   none                       the string "*"
**   one token                  a number or a kept-quote token as it is,
**                              anything else as a string
**   { ... } alone              a nested dictionary, by the same rewrite
**   several tokens             an array, closing braces at its end dropped:
**                              plain floats and integers bare, the rest
**                              as strings
** Since the first token is never counted and closing braces are dropped
** from the end of a value, the outermost braces are optional.
**
** Keys and strings are written with JSON escapes, so a backslash, a
** double quote or a control character typed into a value stays what it
** was instead of breaking the text.
*/
#include "qor/dictobj.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Deeper nesting is written as the string "(dictionary)": the rewrite
// recurses once a level and must not run out of stack on hostile text.
constexpr int kMaxDepth = 200;

struct Token {
    std::string_view text;
    bool syntax; // an unquoted ":", "{" or "}"
};

bool is_syntax_char(char c) { return c == ':' || c == '{' || c == '}'; }

bool kept_quotes(std::string_view t) {
    return t.size() == 3 && t.front() == '"' && t.back() == '"' && is_syntax_char(t[1]);
}

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> tokens;
    size_t word = std::string_view::npos;
    auto end_word = [&](size_t at) {
        if (word != std::string_view::npos && at > word)
            tokens.push_back({s.substr(word, at - word), false});
        word = std::string_view::npos;
    };
    for (size_t i = 0; i < s.size(); i++) {
        const char c = s[i];
        if (is_syntax_char(c)) {
            end_word(i);
            tokens.push_back({s.substr(i, 1), true});
        } else if (c == ' ') {
            end_word(i);
        } else if (c == '"' && word == std::string_view::npos) {
            const size_t close = s.find('"', i + 1);
            const size_t stop = close == std::string_view::npos ? s.size() : close;
            std::string_view inside = s.substr(i + 1, stop - i - 1);
            if (inside.size() == 1 && is_syntax_char(inside[0]) && close != std::string_view::npos)
                tokens.push_back({s.substr(i, 3), false});
            else
                tokens.push_back({inside, false});
            i = stop;
        } else if (word == std::string_view::npos) {
            word = i; // a quote inside a word belongs to the word
        }
    }
    end_word(s.size());
    return tokens;
}

bool is_open(const Token &t) { return t.syntax && t.text[0] == '{'; }
bool is_close(const Token &t) { return t.syntax && t.text[0] == '}'; }
bool is_colon(const Token &t) { return t.syntax && t.text[0] == ':'; }

bool all_digits(std::string_view t) {
    if (t.empty())
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Digits with at most one "." after an optional "-": a number as the
// key-colon form takes one.
bool is_number(std::string_view t) {
    if (!t.empty() && t[0] == '-')
        t.remove_prefix(1);
    bool digit = false;
    int dots = 0;
    for (char c : t) {
        if (c == '.')
            dots++;
        else if (c >= '0' && c <= '9')
            digit = true;
        else
            return false;
    }
    return digit && dots <= 1;
}

bool is_integer(std::string_view t) {
    if (!t.empty() && t[0] == '-')
        t.remove_prefix(1);
    return all_digits(t);
}

// Written bare only when JSON reads it as the same float: digits, one
// ".", digits, an optional exponent.
bool is_float(std::string_view t) {
    if (t.find('.') == std::string_view::npos)
        return false;
    if (!t.empty() && t[0] == '-')
        t.remove_prefix(1);
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            i++;
        return i > from;
    };
    if (!digits() || i >= t.size() || t[i] != '.')
        return false;
    i++;
    if (!digits())
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        i++;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            i++;
        if (!digits())
            return false;
    }
    return i == t.size();
}

void write_string(std::string &out, std::string_view t) {
    out += '"';
    for (unsigned char c : t) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\u%04x", c);
                out += hex;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

bool rewrite(std::string_view text, std::string &out, int depth);

// One nested dictionary: exactly one "{" at depth 0, first "{" and last "}".
bool is_nested(const Token *v, size_t n) {
    if (n < 2 || !is_open(v[0]) || !is_close(v[n - 1]))
        return false;
    int level = 0, opens = 0;
    for (size_t i = 0; i < n; i++) {
        if (is_open(v[i]) && level++ == 0)
            opens++;
        else if (is_close(v[i]))
            level--;
    }
    return opens == 1;
}

// The value tokens joined back into key-colon text for the nested
// rewrite: quoted again where a space or a syntax character would
// otherwise split them.
std::string rejoin(const Token *v, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) {
        if (i)
            s += ' ';
        const std::string_view t = v[i].text;
        const bool quote = !v[i].syntax && !kept_quotes(t) &&
                           (t.empty() || t.find_first_of(" :{}") != std::string_view::npos);
        if (quote)
            s += '"';
        s += t;
        if (quote)
            s += '"';
    }
    return s;
}

void write_value(std::string &out, const Token *v, size_t n, int depth) {
    if (n == 0) {
        out += "\"*\",\n";
        return;
    }
    if (n == 1) {
        const std::string_view t = v[0].text;
        if (!v[0].syntax && (is_number(t) || kept_quotes(t)))
            out += t;
        else
            write_string(out, t);
        out += ",\n";
        return;
    }
    if (is_nested(v, n)) {
        std::string inner;
        if (depth < kMaxDepth && rewrite(rejoin(v, n), inner, depth + 1)) {
            out += inner;
            out += ", ";
        } else {
            out += " \"(dictionary)\",\n";
        }
        return;
    }
    while (n > 0 && is_close(v[n - 1]))
        n--;
    if (n == 0) {
        out += "\"*\",\n";
        return;
    }
    if (n > 1)
        out += "[ ";
    for (size_t i = 0; i < n; i++) {
        const std::string_view t = v[i].text;
        out += '\t';
        if (!v[i].syntax && (is_float(t) || is_integer(t) || kept_quotes(t)))
            out += t;
        else
            write_string(out, t);
        out += ", ";
    }
    out.resize(out.size() - 2);
    out += n > 1 ? " ],\n" : " ,\n";
}

// False when the text held no entry (the nested form then writes its
// placeholder); the top level writes what the rule gives regardless.
bool rewrite(std::string_view text, std::string &out, int depth) {
    const std::vector<Token> tokens = tokenize(text);
    std::vector<size_t> colons;
    int level = 0;
    for (size_t i = 1; i < tokens.size(); i++) {
        if (is_open(tokens[i]))
            level++;
        else if (is_close(tokens[i]))
            level--;
        else if (is_colon(tokens[i]) && level == 0)
            colons.push_back(i);
    }
    out.reserve(out.size() + text.size() * 2 + 8);
    out += "{\n";
    for (size_t e = 0; e < colons.size(); e++) {
        const size_t c = colons[e];
        const size_t end = e + 1 < colons.size() ? colons[e + 1] - 1 : tokens.size();
        out += '\t';
        write_string(out, tokens[c - 1].text);
        out += " : ";
        const size_t from = c + 1;
        write_value(out, tokens.data() + from, end > from ? end - from : 0, depth);
    }
    out.resize(out.size() - 2);
    out += "\n}\n";
    return !colons.empty();
}

} // namespace

extern "C" qerr dictobj_jsonfromstring(qlong *length, char **json, const char *text) {
    if (!length || !json)
        return QERR_BADARG;
    std::string out;
    rewrite(text ? std::string_view(text) : std::string_view(), out, 0);
    char *block = static_cast<char *>(sysmem_newptr(qlong(out.size() + 1)));
    if (!block) {
        *length = 0;
        *json = nullptr;
        return QERR_OUTOFMEM;
    }
    std::memcpy(block, out.c_str(), out.size() + 1);
    *length = qlong(out.size());
    *json = block;
    return QERR_NONE;
}
