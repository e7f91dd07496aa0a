/*
** core/utilities/string_bounded.cpp
** Bounded string copies and formatting that always terminate their
** output, and plain copies of strings in memory blocks.
*/
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstdio>
#include <cstring>

extern "C" {

char *strncpy_zero(char *dst, const char *src, qlong size) {
    if (!dst || !src || size <= 0)
        return nullptr;
    // At most size - 1 bytes are taken, which leaves dst[n] for the terminator; memmove lets src
    // and dst overlap.
    size_t n = strnlen(src, static_cast<size_t>(size - 1));
    std::memmove(dst, src, n);
    dst[n] = 0;
    return dst;
}

char *strncat_zero(char *dst, const char *src, qlong size) {
    if (!dst || !src || size <= 0)
        return nullptr;
    size_t used = strnlen(dst, static_cast<size_t>(size));
    // A full or unterminated destination is left as it was and null is returned, even when src is
    // empty.
    if (used + 1 >= static_cast<size_t>(size))
        return nullptr;
    // With size 8 and dst holding "abc", used is 3, so at most 4 bytes follow and the terminator
    // lands at index 7 at the latest.
    size_t n = strnlen(src, static_cast<size_t>(size) - (used + 1));
    std::memmove(dst + used, src, n);
    dst[used + n] = 0;
    return dst;
}

qlong vsnprintf_zero(char *buffer, qlong size, const char *fmt, va_list args) {
    if (!buffer || size <= 0)
        return 0;
    if (!fmt) {
        buffer[0] = 0;
        return 0;
    }
    int n = std::vsnprintf(buffer, static_cast<size_t>(size), fmt, args);
    if (n < 0) {
        buffer[0] = 0;
        return 0;
    }
    // This is the length the whole text needed, so it can exceed what was stored: size 4 with
    // "hello" keeps "hel" and returns 5.
    return n;
}

qlong snprintf_zero(char *buffer, qlong size, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    qlong n = vsnprintf_zero(buffer, size, fmt, args);
    va_end(args);
    return n;
}

char *newstr(const char *text) {
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(sysmem_newptr(static_cast<qlong>(n)));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

void freestring(char *text) { sysmem_freeptr(text); }

} // extern "C"
