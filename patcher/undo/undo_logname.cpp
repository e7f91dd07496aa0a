/*
** patcher/undo/undo_logname.cpp
** Undo log names: made from the local time, and checked before a name
** read from outside is adopted or deleted.
*/
#include "patcher/undo/undo_logname.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Advances past exactly `count` digits (any number when count is 0, at
// least one); false when they are not there.
bool digits(const char *&s, int count) {
    int n = 0;
    while (std::isdigit(static_cast<unsigned char>(*s)) && (count == 0 || n < count)) {
        s++;
        n++;
    }
    return count ? n == count : n > 0;
}

bool literal(const char *&s, const char *text) {
    size_t n = std::strlen(text);
    if (std::strncmp(s, text, n) != 0)
        return false;
    s += n;
    return true;
}

} // namespace

namespace qor {

void undolog_name(const std::tm &t, int n, char *out, size_t size) {
    if (n == 0)
        std::snprintf(out, size, "stack-%d-%.2d-%.2d_%.2d-%.2d-%.2d.log", t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    else
        std::snprintf(out, size, "stack-%d-%.2d-%.2d_%.2d-%.2d-%.2d[%d].log", t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, n);
}

bool undolog_isplainname(const char *name) {
    if (!name)
        return false;
    const char *s = name;
    if (!literal(s, "stack-") || !digits(s, 0) || !literal(s, "-") || !digits(s, 2) ||
        !literal(s, "-") || !digits(s, 2) || !literal(s, "_") || !digits(s, 2) ||
        !literal(s, "-") || !digits(s, 2) || !literal(s, "-") || !digits(s, 2))
        return false;
    if (*s == '[' && !(literal(s, "[") && digits(s, 0) && literal(s, "]")))
        return false;
    return literal(s, ".log") && *s == 0;
}

} // namespace qor
