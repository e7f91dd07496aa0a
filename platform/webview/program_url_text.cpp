/*
** platform/webview/program_url_text.cpp
** Program URL schemes and their unescaping.
*/
#include "platform/webview/program_url_text.h"

namespace qor::platform {

namespace {

// Recognises the program's URL schemes and undoes percent escapes. program_url_kind only splits
// off the scheme and leaves escapes alone; program_url_unescape decodes in a single pass, so
// "%2541" becomes "%41" and not "A".
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only s is lowered, and only its ASCII letters, so prefix must be given in lower case.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); i++) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

int program_url_kind(std::string_view url, std::string_view *rest) {
    // Schemes are case-insensitive; the page view hands them on lowered.
    static constexpr std::string_view kinds[] = {"qor:", "qormessage:"};
    // The table index is the returned kind, so the order matters. rest is a view into url's own
    // characters and stays untouched when nothing matches.
    for (int kind = 0; kind < 2; kind++)
        if (starts_with_nocase(url, kinds[kind])) {
            *rest = url.substr(kinds[kind].size());
            return kind;
        }
    return -1;
}

std::string program_url_unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            // This is meaningful only if both digits are valid, which the next line checks. "%2F"
            // gives 2 * 16 + 15 = 47, the slash, and is copied unchanged.
            const int byte = hi * 16 + lo;
            if (hi >= 0 && lo >= 0 && byte != '/') {
                out.push_back(char(byte));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace qor::platform
