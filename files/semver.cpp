/*
** files/semver.cpp
** Parsing and ordering semantic versions, as packages and version checks
** write them.
*/
#include "qor/semver.h"

#include <cstring>
#include <string_view>

namespace qor {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ident_char(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view s) {
    for (char c : s)
        if (!is_digit(c))
            return false;
    return !s.empty();
}

// A version number: digits without a leading zero, fitting 64 bits.
bool read_number(const char *&p, qlong &out) {
    if (!is_digit(*p) || (p[0] == '0' && is_digit(p[1])))
        return false;
    qlong v = 0;
    for (; is_digit(*p); ++p)
        if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, *p - '0', &v))
            return false;
    out = v;
    return true;
}

// Dot-separated non-empty identifiers up to the stop character or the end.
// Pre-release numbers may not have leading zeros; build numbers may.
bool read_identifiers(const char *&p, char stop, bool strict_numbers, char *out) {
    const char *start = p;
    while (*p && *p != stop) {
        const char *ident = p;
        while (is_ident_char(*p))
            ++p;
        std::string_view id(ident, static_cast<size_t>(p - ident));
        if (id.empty())
            return false;
        if (strict_numbers && all_digits(id) && id.size() > 1 && id[0] == '0')
            return false;
        if (*p == '.') {
            ++p;
            if (!*p || *p == stop)
                return false;
        } else if (*p && *p != stop) {
            return false;
        }
    }
    size_t n = static_cast<size_t>(p - start);
    if (n == 0 || n >= SEMVER_PART_MAX)
        return false;
    std::memcpy(out, start, n);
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
} // namespace qor

extern "C" {

qerr semver_parse(const char *text, semver *version) {
    using namespace qor;
    if (!text || !version)
        return QERR_BADARG;
    semver v{};
    const char *p = text;
    if (!read_number(p, v.major) || *p++ != '.' || !read_number(p, v.minor) || *p++ != '.' ||
        !read_number(p, v.patch))
        return QERR_GENERIC;
    if (*p == '-' && !read_identifiers(++p, '+', true, v.prerelease))
        return QERR_GENERIC;
    if (*p == '+' && !read_identifiers(++p, 0, false, v.build))
        return QERR_GENERIC;
    if (*p)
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
