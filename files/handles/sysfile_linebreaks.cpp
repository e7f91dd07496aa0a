/*
** files/handles/sysfile_linebreaks.cpp
** Converting line breaks of a byte stream piece by piece. Text is read
** with one-byte breaks almost always, so those search for the one byte
** that matters and move the runs between (they may convert in place);
** CR LF goes byte by byte.
*/
#include "files/handles/sysfile_linebreaks.h"
#include "qor/sysfile.h"

#include <cstring>

namespace qor {
namespace {

size_t each_byte(LineBreaks &lb, const char *in, size_t n, char *out) {
    char *o = out;
    for (size_t i = 0; i < n; ++i) {
        const char c = in[i];
        if (c == '\r') {
            std::memcpy(o, lb.text, size_t(lb.size));
            o += lb.size;
            lb.mark = true;
        } else if (c == '\n') {
            if (!lb.mark) {
                std::memcpy(o, lb.text, size_t(lb.size));
                o += lb.size;
            }
            lb.mark = false;
        } else {
            *o++ = c;
            lb.mark = false;
        }
    }
    return size_t(o - out);
}

// Breaks become LF: only a CR changes anything, and an LF right after it
// goes.
size_t to_linefeeds(LineBreaks &lb, const char *in, size_t n, char *out) {
    size_t i = 0;
    char *o = out;
    if (n > 0 && lb.mark && in[0] == '\n')
        i = 1;
    if (n > 0)
        lb.mark = false;
    while (i < n) {
        const auto *cr = static_cast<const char *>(std::memchr(in + i, '\r', n - i));
        const size_t run = cr ? size_t(cr - (in + i)) : n - i;
        std::memmove(o, in + i, run);
        o += run;
        i += run;
        if (!cr)
            break;
        *o++ = '\n';
        ++i;
        if (i == n)
            lb.mark = true;
        else if (in[i] == '\n')
            ++i;
    }
    return size_t(o - out);
}

// Breaks become CR: a CR stays, an LF becomes CR unless a CR came just
// before it.
size_t to_returns(LineBreaks &lb, const char *in, size_t n, char *out) {
    size_t i = 0;
    char *o = out;
    while (i < n) {
        const auto *lf = static_cast<const char *>(std::memchr(in + i, '\n', n - i));
        const size_t run = lf ? size_t(lf - (in + i)) : n - i;
        std::memmove(o, in + i, run);
        o += run;
        if (!lf)
            break;
        const bool after_cr = run > 0 ? in[i + run - 1] == '\r' : lb.mark;
        if (!after_cr)
            *o++ = '\r';
        i += run + 1;
        lb.mark = false;
    }
    if (n > 0)
        lb.mark = in[n - 1] == '\r';
    return size_t(o - out);
}

} // namespace

LineBreaks linebreaks_for(qlong flags) {
    if (flags & SYSFILE_TEXT_LINEFEEDS)
        return {{'\n', 0}, 1, false};
    if (flags & SYSFILE_TEXT_CR)
        return {{'\r', 0}, 1, false};
    if (flags & SYSFILE_TEXT_CRLF)
        return {{'\r', '\n'}, 2, false};
    if (flags & SYSFILE_TEXT_NATIVE)
        return {{'\n', 0}, 1, false};
    return {{0, 0}, 0, false};
}

size_t linebreaks_convert(LineBreaks &lb, const char *in, size_t n, char *out) {
    if (lb.size == 1)
        return lb.text[0] == '\n' ? to_linefeeds(lb, in, n, out) : to_returns(lb, in, n, out);
    return each_byte(lb, in, n, out);
}

} // namespace qor
