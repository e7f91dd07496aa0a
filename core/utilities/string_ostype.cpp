/*
** core/utilities/string_ostype.cpp
** A four-character code as text, first character from the highest byte.
*/
#include "core/utilities/string_buffers.h"

namespace qor {

const char *ostype_text(uint32_t type, char out[5]) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((type >> (24 - 8 * i)) & 0xFF);
    out[4] = 0;
    return out;
}

} // namespace qor

extern "C" {

const char *OSTypeString(uint32_t type) {
    static char buffer[5];
    return qor::ostype_text(type, buffer);
}

} // extern "C"
