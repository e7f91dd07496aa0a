/*
** files/translation/translation_parse.cpp
** The two forms of translation file, read from text that comes from
** outside: CSV lines with their quoting and escapes, and quoted pairs.
*/
#include "files/translation/translation_parse.h"

namespace qor {
namespace {

struct CsvLine {
    std::string_view line;
    std::vector<std::string> fields{};
    std::string field{};
    bool quoted = false; // inside a quoted part
    bool seen = false;   // field text seen

    char at(size_t i) const { return i < line.size() ? line[i] : '\0'; }
    void put(char c) {
        field += c;
        seen = true;
    }
    // A quote: one character of a doubled pair, a character that also
    // toggles quoting in the middle of text, or a toggle alone.
    size_t quote(size_t i) {
        const char next = at(i + 1);
        if ((quoted || seen) && next == '"') {
            put('"');
            return i + 2;
        }
        if (i >= 3 && line[i - 1] != ',' && next != ',' && i + 1 < line.size())
            put('"');
        quoted = !quoted;
        return i + 1;
    }
    size_t backslash(size_t i) {
        const char next = at(i + 1);
        if ((quoted || seen) && (next == '"' || next == '\\')) {
            put(next);
            return i + 2;
        }
        return i + 1; // dropped
    }
    void end_field() {
        fields.push_back(std::move(field));
        field.clear();
        seen = false;
    }
};

// The text of one quoted part beginning after its opening quote; `i`
// ends after the closing quote (or at the end of the text).
std::string pair_text(std::string_view text, size_t &i) {
    std::string out;
    bool after_percent = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            ++i;
            break;
        }
        if (c == '\\' && i + 1 < text.size())
            c = text[++i];
        if (after_percent && c == ' ')
            continue;
        after_percent = false;
        if (c == '%') {
            const bool last = i + 1 >= text.size() || text[i + 1] == '"';
            if (!out.empty() && out.back() != ' ' && !last)
                out += ' ';
            after_percent = true;
        }
        out += c;
    }
    return out;
}

} // namespace

std::vector<std::string> translation_parsecsvline(std::string_view line) {
    CsvLine p{line};
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '"') {
            i = p.quote(i);
        } else if (c == '\\') {
            i = p.backslash(i);
        } else if (c == ',' && !p.quoted) {
            p.end_field();
            ++i;
        } else {
            p.put(c);
            ++i;
        }
    }
    if (!p.quoted)
        p.end_field();
    return std::move(p.fields);
}

void translation_parsecsv(std::string_view text, const TranslationEntry &entry) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::vector<std::string> fields =
            translation_parsecsvline(text.substr(start, end - start));
        if (fields.size() >= 2 && !fields[0].empty()) {
            const std::string *translated = &fields[1];
            for (size_t f = 2; f < fields.size(); ++f)
                if (!fields[f].empty())
                    translated = &fields[f];
            entry(fields[0], *translated);
        }
        start = end + 1;
    }
}

void translation_parsepairs(std::string_view text, const TranslationEntry &entry) {
    size_t i = 0;
    for (;;) {
        i = text.find('"', i);
        if (i == std::string_view::npos)
            return;
        ++i;
        std::string source = pair_text(text, i);
        i = text.find('"', i);
        if (i == std::string_view::npos)
            return;
        ++i;
        std::string translated = pair_text(text, i);
        if (!source.empty())
            entry(source, translated);
    }
}

} // namespace qor
