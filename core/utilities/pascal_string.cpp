/*
** core/utilities/pascal_string.cpp
** Pascal strings (a length byte, then the bytes, no terminator) to and
** from C strings.
*/
#include "qor/utils.h"

#include <cstring>

extern "C" {

void ptoccpy(char *dst, const unsigned char *src) {
    if (!dst || !src)
        return;
    size_t n = src[0];
    std::memmove(dst, src + 1, n);
    dst[n] = 0;
}

void ctopcpy(unsigned char *dst, const char *src) {
    if (!dst || !src)
        return;
    size_t n = strnlen(src, 255);
    std::memmove(dst + 1, src, n);
    dst[0] = static_cast<unsigned char>(n);
}

void pstrcpy(const unsigned char *src, unsigned char *dst) {
    if (!dst || !src)
        return;
    std::memmove(dst, src, static_cast<size_t>(src[0]) + 1);
}

} // extern "C"
