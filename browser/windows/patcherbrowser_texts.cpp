/*
** browser/windows/patcherbrowser_texts.cpp
** The texts the window makes: the selected-tab store's keys, the page
** handed to the documentation browser, and the result views' creation
** texts, whose values are quoted as one atom each.
*/
#include "browser/windows/patcherbrowser.h"

#include "qor/symbol.h"

#include <cstdio>
#include <cstring>

namespace qor::browserwindow {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

// The length of the UTF-8 sequence a lead byte starts (1 for a stray one).
size_t sequence_length(const std::string &s, size_t at) {
    const auto c = static_cast<unsigned char>(s[at]);
    size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (at + n > s.size())
        return 1;
    for (size_t i = 1; i < n; i++)
        if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// A value as one atom of attribute text: quoted when it holds what would
// split it or be read as something else, with its quotes and backslashes
// escaped.
std::string atom_text(const char *value) {
    const std::string v = value ? value : "";
    if (!v.empty() && v.find_first_of(" \t\n\"\\,;$@") == std::string::npos)
        return v;
    std::string out = "\"";
    for (char c : v) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string savedtab_key(symbol *category) {
    return std::string("patcherbrowser_") + (category ? category->name : "") + "_selectedtab";
}

std::string percent_encode(const std::string &text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string openquery_page(const char *omnistring, const char *text, size_t most) {
    std::string joined = omnistring ? omnistring : "";
    if (text && *text)
        joined += (joined.empty() ? "" : " ") + std::string(text);
    // Whole characters while the encoding of them fits, so no escape and no
    // character is ever cut in two.
    size_t kept = 0, encoded = 0;
    while (kept < joined.size()) {
        const size_t n = sequence_length(joined, kept);
        size_t cost = 0;
        for (size_t i = 0; i < n; i++)
            cost += unreserved(static_cast<unsigned char>(joined[kept + i])) ? 1 : 3;
        if (encoded + cost > most)
            break;
        encoded += cost;
        kept += n;
    }
    return percent_encode(joined.substr(0, kept));
}

std::string resultsbox_text(symbol *classname, symbol *kind, const char *fontname, qlong multiselect,
                            const jrgba &background) {
    char colour[128];
    std::snprintf(colour, sizeof colour, "%.2f %.2f %.2f %.2f", background.red, background.green, background.blue,
                  background.alpha);
    return "@qorclass " + atom_text(classname ? classname->name : "results") +
           " @controllername __patcherbrowser__ @kind " + atom_text(kind ? kind->name : "") +
           " @fontsize 11 @fontname " + atom_text(fontname) + " @patching_rect 10 10 10 10 @multiselect " +
           std::to_string(multiselect) + " @bgcolor " + colour;
}

std::string filtertabs_text(const char *fontname) {
    return "@qorclass results @controllername __patcherbrowser__ @fontsize 11 @fontname " + atom_text(fontname) +
           " @patching_rect 10 10 10 10 @prefix filtertab";
}

} // namespace qor::browserwindow
