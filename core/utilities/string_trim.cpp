/*
** core/utilities/string_trim.cpp
** In-place trimming: surrounding brackets and trailing zeros.
*/
#include "qor/utils.h"

#include <cstring>

extern "C" {

void debracket(char *text) {
    if (!text)
        return;
    char *start = text;
    size_t n = std::strlen(text);
    // The last character goes with each "[" whether or not it closes it.
    while (n > 0 && *start == '[') {
        if (n == 1) {
            n = 0;
        } else {
            ++start;
            n -= 2;
        }
    }
    std::memmove(text, start, n);
    text[n] = 0;
}

qlong truncate_zeros(char *text) {
    if (!text || !*text)
        return 0;
    size_t n = std::strlen(text);
    while (n > 1 && text[n - 1] == '0')
        --n;
    text[n] = 0;
    return static_cast<qlong>(n) - 1;
}

} // extern "C"
