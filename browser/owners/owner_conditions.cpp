/*
** browser/owners/owner_conditions.cpp
** Search-text conditions with their patterns bound, the built-in content
** condition and description markers.
*/
#include "browser/owners/owner_conditions.h"

#include "qor/symbol.h"

#include <algorithm>
#include <cstring>

namespace qor::owners {

// Null gives an empty string. "50%_a" becomes "50\%\_a".
std::string like_escaped(const char *text) {
    std::string out;
    for (const char *p = text; p && *p; p++) {
        // The backslash is escaped as well, because it is the escape character itself.
        if (*p == '\\' || *p == '_' || *p == '%')
            out += '\\';
        out += *p;
    }
    return out;
}

namespace {

// The length the thresholds have always been judged by: a wildcard
// counts as the three characters of its bracketed escape.
size_t judged_length(const char *text) {
    // A lone "%" counts 3 and so reaches the threshold in categoryowner_setfiltercondition by
    // itself.
    size_t n = 0;
    for (const char *p = text; *p; p++)
        n += (*p == '_' || *p == '%') ? 3 : 1;
    return n;
}

} // namespace

} // namespace qor::owners

extern "C" {

void categoryowner_setfiltercondition(categoryowner_statement &out, const char *column,
                                      symbol *text, qlong flags) {
    using qor::db::BoundValue;
    // Cleared before the tests, so an early return leaves no condition from an earlier call.
    out.clear();
    if (!text || !text->name[0] || !column)
        return;
    const std::string esc = qor::owners::like_escaped(text->name);
    const std::string col = column;
    const std::string like = " LIKE ? ESCAPE '\\'";
    // Measured on the raw text, as the added backslashes would change the count.
    const size_t length = qor::owners::judged_length(text->name);
    if (length >= 3 || (flags & 1)) {
        out.text = "AND ( " + col + like + " OR " + col + like + " )";
        // "rev" binds "rev%" and "%rev%". "re" with flag bit 0 binds "re%" and "%.re%".
        out.values = {BoundValue::of(esc + "%"),
                      BoundValue::of((length >= 3 ? "%" : "%.") + esc + "%")};
    } else {
        out.text = "AND " + col + like;
        out.values = {BoundValue::of(esc + "%")};
    }
}

void categoryowner_setfactorycontentcondition(std::string &out, qlong include) {
    // In a LIKE pattern "%%" matches the same as a single "%".
    out = include ? ""
                  : "AND (_path NOT LIKE 'Q52:/%%' AND _path NOT LIKE './%%' AND _path NOT LIKE "
                    "'%%examples%%')";
}

void categoryowner_append_description(const char *text, dictionary *d) {
    if (!text || !d)
        return;
    const char *start = std::strstr(text, "##");
    if (!start)
        return;
    start += 2;
    if (*start == ' ')
        start++;
    // Looking for " ##" first keeps the space before the marker out: "## Slow delay ## x" gives
    // "Slow delay".
    const char *end = std::strstr(start, " ##");
    if (!end)
        end = std::strstr(start, "##");
    if (!end)
        return;
    // The limit counts bytes, and longer text is cut there.
    const size_t n = std::min<size_t>(size_t(end - start), 510);
    dictionary_appendstring(d, gensym("description"), std::string(start, n).c_str());
}

} // extern "C"
