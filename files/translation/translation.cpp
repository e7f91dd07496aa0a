/*
** files/translation/translation.cpp
** Looking interface text up in the translation map, and formatting with a
** translated format only when it asks for the arguments the English one
** was given: translation files come from outside, and a stray "%s" or
** "%n" would read or write memory the caller never passed.
*/
#include "files/translation/translation.h"
#include "files/translation/translation_internal.h"

#include "qor/symbol.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qor {
namespace {

// The argument each conversion takes, by kind: "*" for a width or
// precision, then the length modifier and conversion letter in one family.
bool conversions(const char *format, std::vector<std::string> &out) {
    for (const char *p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p && std::strchr("-+ #0'", *p))
            ++p;
        for (int part = 0; part < 2; ++part) { // width, then precision
            if (part == 1) {
                if (*p != '.')
                    break;
                ++p;
            }
            if (*p == '*') {
                out.push_back("*");
                ++p;
            }
            while (*p >= '0' && *p <= '9')
                ++p;
            if (*p == '$')
                return false; // numbered arguments are never trusted
        }
        std::string length;
        while (*p && std::strchr("hlLqjzt", *p))
            length += *p++;
        if (!*p)
            return false;
        const char c = *p;
        std::string kind;
        if (std::strchr("di", c))
            kind = "d";
        else if (std::strchr("ouxX", c))
            kind = "u";
        else if (std::strchr("fFeEgGaA", c))
            kind = "f";
        else if (std::strchr("csp", c))
            kind = std::string(1, c);
        else
            return false; // "%n" and anything unknown
        out.push_back(length + kind);
    }
    return true;
}

} // namespace

TranslationState &translation_state() {
    static TranslationState state;
    return state;
}

bool translation_formatsmatch(const char *english, const char *translated) {
    std::vector<std::string> a, b;
    return english && translated && conversions(english, a) && conversions(translated, b) &&
           a == b;
}

} // namespace qor

using namespace qor;

extern "C" {

symbol *symbol_tr(symbol *s) {
    if (!s)
        return nullptr;
    const auto &map = translation_state().map;
    const auto it = map.find(s);
    return it == map.end() ? s : it->second;
}

symbol *gensym_tr(const char *text) {
    symbol *s = gensym(text ? text : "");
    return translation_state().active ? symbol_tr(s) : s;
}

const char *str_tr(const char *text) {
    if (!text || !translation_state().active)
        return text;
    return symbol_tr(gensym(text))->name;
}

int sprintf_tr(char *buffer, const char *format, ...) {
    if (!buffer || !format)
        return -1;
    const char *use = str_tr(format);
    if (use != format && !translation_formatsmatch(format, use))
        use = format;
    va_list args;
    va_start(args, format);
    const int n = std::vsprintf(buffer, use, args);
    va_end(args);
    return n;
}

const char *mayquote(const char *text) {
    static char quoted[32767];
    if (!text)
        return text;
    const size_t len = std::strlen(text);
    if ((len >= 2 && text[0] == '"' && text[len - 1] == '"') || !std::strchr(text, ' '))
        return text;
    std::snprintf(quoted, sizeof quoted, "\"%s\"", text);
    return quoted;
}

} // extern "C"
