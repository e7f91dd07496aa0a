/*
** patcher/clipboard/clipboard_text.cpp
** Scans of clipboard text: its kinds in their fixed order (legacy first,
** then the JSON keys, then compressed text), the box count of legacy and
** JSON text, and the copied text of the legacy form. The text comes from
** any program, so every scan is bounded by its length, never by a zero.
*/
#include "patcher/clipboard/clipboard_text.h"

#include "qor/compression.h"

#include <algorithm>
#include <cstdio>

namespace qor {

namespace {

constexpr std::string_view kLegacyDocument = "qor v2;";
constexpr std::string_view kCopyCount = "window clipboard copycount";
constexpr std::string_view kCopyText = "window clipboard copytext";
// A key as the JSON writer writes it.
constexpr std::string_view kBoxesKey = "\"boxes\"";
constexpr std::string_view kAttributesKey = "\"attributes\"";
constexpr std::string_view kBoxMarker = "\"box\" :";
// "#P" lines that make no box.
constexpr std::string_view kNotBoxes[] = {" window setfont", " connect", " pop",
                                          " fasten", " objectname", " window linecount"};

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view after_blanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    return text.substr(i);
}

bool starts(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool is_legacy(std::string_view text) {
    const std::string_view t = after_blanks(text);
    return starts(t, kLegacyDocument) || starts(t, "#P") || starts(t, "#N");
}

// The pattern compared over its own length, or over what is left of the
// text when that is shorter.
bool begins_like(std::string_view rest, std::string_view pattern) {
    const size_t n = std::min(rest.size(), pattern.size());
    return rest.substr(0, n) == pattern.substr(0, n);
}

qlong legacy_count(std::string_view text) {
    if (const size_t at = text.find(kCopyCount); at != std::string_view::npos) {
        std::string_view digits = text.substr(at + kCopyCount.size());
        if (!digits.empty() && digits.front() == ' ')
            digits.remove_prefix(1);
        long long n = 0;
        bool negative = false;
        size_t i = 0;
        if (i < digits.size() && (digits[i] == '-' || digits[i] == '+'))
            negative = digits[i++] == '-';
        for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9' && n <= 2; ++i)
            n = n * 10 + (digits[i] - '0');
        return negative ? 0 : std::min<long long>(n, 2);
    }
    qlong count = 0;
    for (size_t at = text.find("#P"); at != std::string_view::npos; at = text.find("#P", at + 2)) {
        const std::string_view rest = text.substr(at + 2);
        const bool makes_box = std::none_of(std::begin(kNotBoxes), std::end(kNotBoxes),
                                            [&](std::string_view p) { return begins_like(rest, p); });
        if (makes_box && ++count == 2)
            return 2;
    }
    return count;
}

// Past the braced object starting at `from`, quotes honoured (backslashes
// not, as the JSON reader's skip has it); npos when it does not end.
size_t skip_object(std::string_view text, size_t from) {
    int depth = 0;
    bool quoted = false;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '{')
            ++depth;
        else if (!quoted && c == '}' && --depth == 0)
            return i + 1;
    }
    return std::string_view::npos;
}

qlong json_count(std::string_view text) {
    const size_t marker = text.find(kBoxMarker);
    if (marker == std::string_view::npos)
        return 0;
    const size_t open = text.find('{', marker + kBoxMarker.size());
    if (open == std::string_view::npos)
        return 1;
    const size_t past = skip_object(text, open);
    if (past == std::string_view::npos)
        return 1;
    return text.find(kBoxMarker, past) != std::string_view::npos ? 2 : 1;
}

} // namespace

qlong clipboard_textkinds(std::string_view text) {
    if (is_legacy(text))
        return CLIPBOARD_TEXT | CLIPBOARD_LEGACY;
    if (starts(after_blanks(text), "{")) {
        if (text.find(kBoxesKey) != std::string_view::npos)
            return CLIPBOARD_TEXT | CLIPBOARD_PATCHER;
        if (text.find(kAttributesKey) != std::string_view::npos)
            return CLIPBOARD_TEXT | CLIPBOARD_ATTRIBUTES;
    }
    if (compression_istextcompressedjson(text.data(), qlong(text.size())))
        return CLIPBOARD_TEXT | CLIPBOARD_PATCHER;
    return CLIPBOARD_TEXT;
}

qlong clipboard_textobjectcount(std::string_view text) {
    const qlong kinds = clipboard_textkinds(text);
    if (kinds & CLIPBOARD_LEGACY)
        return legacy_count(text);
    if (kinds & CLIPBOARD_PATCHER)
        return json_count(text);
    return 0;
}

bool clipboard_textcopytext(std::string_view text, std::string &out) {
    const size_t at = text.find(kCopyText);
    if (at == std::string_view::npos || at + kCopyText.size() + 1 > text.size())
        return false;
    const size_t end_mark = text.find("#E", at + kCopyText.size() + 1);
    if (end_mark == std::string_view::npos)
        return false;
    size_t first = at + kCopyText.size() + 1; // past the separator
    if (first < text.size() && text[first] == '"')
        ++first;
    const size_t last = end_mark > 0 ? end_mark - 1 : 0; // the character before "#E" is left out
    std::string taken = first < last ? std::string(text.substr(first, last - first)) : std::string();
    if (!taken.empty() && taken.back() == '"')
        taken.pop_back();
    out = std::move(taken);
    return true;
}

bool clipboard_textislegacydocument(std::string_view text) {
    return text.find(kLegacyDocument) != std::string_view::npos;
}

std::string clipboard_textwraplegacy(std::string_view text) {
    // 100 plus the default patcher width and height, 600 by 400.
    char head[64];
    std::snprintf(head, sizeof head, "qor v2;\r#N vpatcher %d %d %d %d;\r", 100, 100, 700, 500);
    std::string whole(head);
    whole.append(text);
    whole.append("#P pop;\r");
    return whole;
}

} // namespace qor
