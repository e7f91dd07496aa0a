/*
** files/semver.cpp
** Parsing and ordering semantic versions, as packages and version checks
** write them: read loosely, ordered as semantic versioning 2.0.0 orders
** them.
*/
#include "files/semver_internal.h"
#include "qor/semver.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qor {
namespace {

// The longest number, pre-release or build part a version may have.
constexpr size_t kPieceMax = 50;
// Texts this long or longer are not versions.
constexpr size_t kTextMax = 256;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters a version text may hold at all.
bool is_version_char(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
           c == '-' || c == '+';
}

bool all_digits(std::string_view s) {
    for (char c : s)
        if (!is_digit(c))
            return false;
    return !s.empty();
}

// Calls fn with each non-empty piece of the text between dots; stops
// early when fn answers false, and answers what it answered last.
template <typename F> bool each_piece(std::string_view text, F fn) {
    while (!text.empty()) {
        size_t dot = text.find('.');
        std::string_view piece = text.substr(0, dot);
        if (!piece.empty() && !fn(piece))
            return false;
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return true;
}

// A version number: all digits, leading zeros allowed, fitting 32 bits.
bool read_number(std::string_view piece, qlong &out) {
    if (piece.size() > kPieceMax || !all_digits(piece))
        return false;
    qlong v = 0;
    for (char c : piece)
        if ((v = v * 10 + (c - '0')) > INT32_MAX)
            return false;
    out = v;
    return true;
}

// A pre-release or build part, its empty identifiers dropped.
bool read_part(std::string_view text, char *out) {
    if (text.size() > kPieceMax)
        return false;
    size_t n = 0;
    each_piece(text, [&](std::string_view piece) {
        if (n)
            out[n++] = '.';
        std::memcpy(out + n, piece.data(), piece.size());
        n += piece.size();
        return true;
    });
    out[n] = 0;
    return true;
}

int sign(int v) { return (v > 0) - (v < 0); }

int compare_numbers(std::string_view a, std::string_view b) {
    while (a.size() > 1 && a[0] == '0')
        a.remove_prefix(1);
    while (b.size() > 1 && b[0] == '0')
        b.remove_prefix(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return sign(a.compare(b));
}

int compare_identifiers(std::string_view a, std::string_view b) {
    while (!a.empty() && !b.empty()) {
        size_t ea = a.find('.'), eb = b.find('.');
        std::string_view ia = a.substr(0, ea), ib = b.substr(0, eb);
        bool na = all_digits(ia), nb = all_digits(ib);
        int c = na && nb ? compare_numbers(ia, ib) : na ? -1 : nb ? 1 : sign(ia.compare(ib));
        if (c)
            return c;
        a = ea == std::string_view::npos ? std::string_view() : a.substr(ea + 1);
        b = eb == std::string_view::npos ? std::string_view() : b.substr(eb + 1);
    }
    return a.empty() == b.empty() ? 0 : a.empty() ? -1 : 1;
}

int compare_numbers(qlong a, qlong b) { return (a > b) - (a < b); }

} // namespace

bool parse_slice(std::string_view &text, char separator, std::string_view &slice) {
    const size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return false;
    slice = text.substr(at + 1);
    text = text.substr(0, at);
    return true;
}

// Up to three numbers kept, a fourth checked, later ones not looked at;
// missing ones are 0.
bool semver_parse_version(std::string_view text, semver &v) {
    qlong *fields[] = {&v.major, &v.minor, &v.patch};
    int n = 0;
    return each_piece(text, [&](std::string_view piece) {
        if (n >= 4)
            return true;
        qlong value = 0;
        if (!read_number(piece, value))
            return false;
        if (n < 3)
            *fields[n] = value;
        ++n;
        return true;
    });
}

} // namespace qor

extern "C" {

qlong semver_is_valid(const char *text) {
    using namespace qor;
    if (!text)
        return 0;
    size_t n = 0;
    for (; text[n]; ++n)
        if (n + 1 >= kTextMax || !is_version_char(text[n]))
            return 0;
    return 1;
}

// Loose on purpose: packages write "1.2" and "1.2.3.4". A "+" starts the
// build part, then the first "-" before it starts the pre-release part.
qerr semver_parse(const char *text, semver *version) {
    using namespace qor;
    if (!text || !version)
        return QERR_BADARG;
    if (!semver_is_valid(text))
        return QERR_GENERIC;
    semver v{};
    std::string_view rest(text), part;
    if (parse_slice(rest, '+', part) && !read_part(part, v.build))
        return QERR_GENERIC;
    if (parse_slice(rest, '-', part) && !read_part(part, v.prerelease))
        return QERR_GENERIC;
    if (!semver_parse_version(rest, v))
        return QERR_GENERIC;
    *version = v;
    return 0;
}

qlong semver_compare(const semver *a, const semver *b) {
    using namespace qor;
    if (!a || !b)
        return 0;
    if (int c = compare_numbers(a->major, b->major))
        return c;
    if (int c = compare_numbers(a->minor, b->minor))
        return c;
    if (int c = compare_numbers(a->patch, b->patch))
        return c;
    bool pa = a->prerelease[0], pb = b->prerelease[0];
    if (pa != pb)
        return pa ? -1 : 1;
    if (int c = compare_identifiers(a->prerelease, b->prerelease))
        return c;
    return compare_identifiers(a->build, b->build);
}

} // extern "C"
