/*
** core/utilities/string_case.cpp
** ASCII case changes. Bytes outside A-Z and a-z, UTF-8 sequences
** included, pass through untouched whatever the locale says.
*/
#include "qor/utils.h"

extern "C" {

char char_tolower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

char char_toupper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

void lower_string(char *text) {
    for (char *p = text; p && *p; ++p)
        *p = char_tolower(*p);
}

void upper_string(char *text) {
    for (char *p = text; p && *p; ++p)
        *p = char_toupper(*p);
}

} // extern "C"
