/*
** files/toolfile/byteorder_swap.cpp
** Reversing the bytes of a 32-bit or 64-bit value in place: the file
** object stores floats most significant byte first when asked for "big".
*/
#include "files/toolfile/obfile_record.h"

#include <utility>

namespace qor {

void byteorder_swap_pointer_32(unsigned char *bytes) {
    std::swap(bytes[0], bytes[3]);
    std::swap(bytes[1], bytes[2]);
}

void byteorder_swap_pointer_64(unsigned char *bytes) {
    for (int i = 0; i < 4; ++i)
        std::swap(bytes[i], bytes[7 - i]);
}

} // namespace qor
