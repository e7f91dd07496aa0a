/*
** objects/web/jweb_program_url.cpp
** Program URL texts into atoms, and the reference search's page URL.
*/
#include "objects/web/jweb_program_url.h"

#include "core/symbols/symbol_table.h"
#include "core/text/short_names.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

enum class NumberText { none, integer, decimal };

// What the walk over a part found.
struct PartText {
    bool escaped = false; // holds a "%"
    size_t length = 0;    // the bytes before any zero byte
    // Digits with at most one "." and an optional leading "-" (not alone).
    NumberText number = NumberText::none;
    size_t digits = 0, decimals = 0; // of a number text
    uint64_t mantissa = 0;           // its digits as one integer, while they fit
};

// The classes of byte the walk tells apart.
// Those from kSlash on are no part of a number (but a leading "-").
enum ByteClass : uint8_t { kDigit, kPoint, kSlash, kMinus, kPercent, kZero, kOther };

constexpr std::array<uint8_t, 256> byte_classes() {
    std::array<uint8_t, 256> classes{};
    for (uint8_t &c : classes)
        c = kOther;
    for (int c = '0'; c <= '9'; c++)
        classes[size_t(c)] = kDigit;
    classes['.'] = kPoint;
    classes['/'] = kSlash;
    classes['-'] = kMinus;
    classes['%'] = kPercent;
    classes[0] = kZero;
    return classes;
}
constexpr std::array<uint8_t, 256> kByteClasses = byte_classes();

// The walk's tally of one part, byte by byte. The walk keeps it in a
// local and hands on only what it found: a tally held in memory across
// the calls for each part stalls every byte's update.
struct PartTally {
    size_t begin = 0;
    uint32_t digits = 0, decimals = 0, points = 0, others = 0;
    uint64_t mantissa = 0;
    size_t zero = std::string_view::npos; // where the first zero byte is
    bool escaped = false;

    // Counted without a branch on the class: the classes of a text's bytes
    // follow no pattern a predictor learns.
    void take(uint8_t cls, char c, size_t at) {
        const uint32_t digit = cls == kDigit;
        mantissa = digit ? mantissa * 10 + uint64_t(c - '0') : mantissa;
        digits += digit;
        decimals += digit * points;
        points += cls == kPoint;
        // A leading "-" is a sign, if digits follow.
        others += (cls >= kSlash) & !(cls == kMinus && at == begin);
        escaped |= cls == kPercent;
        if (cls == kZero && zero == std::string_view::npos) [[unlikely]]
            zero = at - begin;
    }
    PartText finish(size_t size) const {
        PartText t;
        t.escaped = escaped;
        t.length = zero == std::string_view::npos ? size : zero;
        if (others == 0 && digits > 0 && points <= 1)
            t.number = points ? NumberText::decimal : NumberText::integer;
        t.digits = digits;
        t.decimals = decimals;
        t.mantissa = mantissa;
        return t;
    }
};

// What `part` holds, taken as one part whatever "/" it holds.
PartText tally_of(std::string_view part) {
    PartTally tally;
    for (size_t i = 0; i < part.size(); i++) {
        const uint8_t cls = kByteClasses[uint8_t(part[i])];
        tally.take(cls == kSlash ? kOther : cls, part[i], i);
    }
    return tally.finish(part.size());
}

// Hands each part of `text` to `part` as a view into it with what it holds,
// by the rules in the header; what the parts become is the caller's. One
// walk splits and tallies: parts are short, and searching for each "/"
// costs more than the part.
template <class Part> void each_part(std::string_view text, Part part) {
    const size_t n = text.size();
    if (n == 0)
        return;
    PartTally tally;
    size_t parts = 0;
    for (size_t i = 0;; i++) {
        const bool last = i == n;
        if (!last) {
            const uint8_t cls = kByteClasses[uint8_t(text[i])];
            // The first character belongs to the first part, even a "/".
            if (cls != kSlash || i == 0 || text[i - 1] == '\\') {
                tally.take(cls == kSlash ? kOther : cls, text[i], i);
                continue;
            }
        } else if (n == tally.begin && parts > 0) {
            return; // a final "/" starts no empty part
        }
        const size_t size = i - tally.begin;
        if (size <= kJwebMaxPartBytes) {
            part(text.substr(tally.begin, size), tally.finish(size));
        } else {
            // A cut part is tallied again over what is kept.
            const std::string_view kept = text.substr(tally.begin, kJwebMaxPartBytes);
            part(kept, tally_of(kept));
        }
        if (last || ++parts == kJwebMaxParts)
            return;
        tally = PartTally{i + 1};
    }
}

// Past this many digits an integer may not fit: the C library saturates
// those.
constexpr size_t kPlainIntegerDigits = 18;

qlong integer_of(std::string_view s, const PartText &t) {
    if (t.digits > kPlainIntegerDigits) {
        const std::string text(s);
        return qlong(std::strtoll(text.c_str(), nullptr, 10));
    }
    const auto value = int64_t(t.mantissa);
    return qlong(s[0] == '-' ? -value : value);
}

// Up to this many digits a decimal's digits and its power of ten are both
// exact doubles, so one division rounds it correctly.
constexpr size_t kExactDecimalDigits = 15;

// The decimal's value as the C locale reads it, whatever locale the
// program runs in.
double decimal_of(std::string_view s, const PartText &t) {
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double value = 0;
    if (t.digits > kExactDecimalDigits) {
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
        return value;
    }
    value = double(t.mantissa) / kTens[t.decimals];
    return s[0] == '-' ? -value : value;
}

// The symbol of the part's first `length` bytes, as gensym would make it
// from the same text, without measuring or copying it again. `readable` is
// how many bytes from s.data() may be read.
symbol *symbol_of(std::string_view s, size_t length, size_t readable) {
    if (length == 0 || length > qor::kShortNameMax)
        return qor::symbol_intern(s.data(), length);
    if (readable >= 16)
        return qor::short_name_intern(s.data(), length);
    char scratch[16] = {};
    std::memcpy(scratch, s.data(), length);
    return qor::short_name_intern(scratch, length);
}

// An unescaped part as an atom; `readable` as for symbol_of.
[[gnu::always_inline]] inline void plain_atom(std::string_view part, const PartText &t, size_t readable, atom *out) {
    switch (t.number) {
    case NumberText::integer: atom_setlong(out, integer_of(part, t)); return;
    case NumberText::decimal: atom_setfloat(out, decimal_of(part, t)); return;
    case NumberText::none: atom_setsym(out, symbol_of(part, t.length, readable)); return;
    }
}

// Most parts hold no escape: only those go through the toolkit's
// unescaping, once, away from the common path.
[[gnu::noinline]] void escaped_atom(std::string_view part, atom *out) {
    const std::string text =
        juce::URL::removeEscapeChars(juce::String::fromUTF8(std::string(part).c_str())).toStdString();
    plain_atom(text, tally_of(text), text.size() + 1, out);
}

[[gnu::always_inline]] inline void make_atom(std::string_view part, const PartText &t, size_t readable, atom *out) {
    if (t.escaped)
        return escaped_atom(part, out);
    plain_atom(part, t, readable, out);
}

} // namespace

std::vector<std::string> jweb_splitparts(std::string_view text) {
    std::vector<std::string> parts;
    each_part(text, [&](std::string_view part, const PartText &) { parts.emplace_back(part); });
    return parts;
}

void jweb_makeatom(std::string_view part, atom *out) {
    make_atom(part, tally_of(part), part.size(), out);
}

std::vector<atom> jweb_parts_atoms(std::string_view text) {
    std::vector<atom> atoms;
    atoms.reserve(std::min(size_t(std::count(text.begin(), text.end(), '/')) + 1, kJwebMaxParts));
    const char *end = text.data() + text.size();
    // Each atom is made in its place: copying one just written field by
    // field as a whole stalls on the stores.
    each_part(text, [&](std::string_view part, const PartText &t) {
        make_atom(part, t, size_t(end - part.data()), &atoms.emplace_back());
    });
    return atoms;
}

namespace {

// A fresh name whose digits are letters, "0" as "a" to "9" as "j".
std::string unique_letters() {
    std::string name = symbol_unique()->name;
    for (char &c : name)
        if (c >= '0' && c <= '9')
            c = char('a' + (c - '0'));
    return name;
}

std::string escaped(const std::string &text) {
    return juce::URL::addEscapeChars(juce::String::fromUTF8(text.c_str()), true).toStdString();
}

} // namespace

std::string jweb_refsearch_url(const std::string &current, const std::string &text, bool *unresolved) {
    *unresolved = false;
    char temp[PATH_CHARS_MAX];
    std::string results;
    if (path_toabsolutesystempath(path_tempfolder(), "", temp) == 0)
        results = std::string(temp);
    if (!results.empty() && results.back() == '/')
        results.pop_back();
    results += "/" + unique_letters() + ".json";
    const size_t slash = text.rfind('/');
    const std::string query = slash == std::string::npos ? text : text.substr(slash + 1);
    std::string url = current.substr(0, current.find("?search_results"));
    const size_t scheme = url.find("file://");
    if (scheme == std::string::npos)
        return {};
    int16_t folder = 0;
    char file[PATH_CHARS_MAX];
    const std::string page = juce::URL::removeEscapeChars(url.substr(scheme + 7)).toStdString();
    if (page.size() >= PATH_CHARS_MAX || path_frompathname(page.c_str(), &folder, file) != 0) {
        *unresolved = true;
        return {};
    }
    char relative[PATH_CHARS_MAX];
    if (path_torelativepath(folder, results.c_str(), relative) != 0) {
        *unresolved = true;
        return {};
    }
    return url + "?search_results=" + escaped(relative) + "&query=" + escaped(query);
}
