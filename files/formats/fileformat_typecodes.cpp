/*
** files/formats/fileformat_typecodes.cpp
** Four-character type codes and their text: the first character in the
** high byte, short texts padded with blanks, trailing blanks dropped on
** the way back.
*/
#include "qor/fileformat.h"
#include "qor/symbol.h"

#include <cstring>

extern "C" {

void fileformat_symtofiletype(symbol *s, uint32_t *type) {
    if (!type)
        return;
    const char *text = s ? s->name : "";
    uint32_t code = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        ended = ended || text[i] == 0;
        code = code << 8 | (ended ? uint8_t(' ') : uint8_t(text[i]));
    }
    *type = code;
}

void fileformat_typetostring(uint32_t type, char *text) {
    if (!text)
        return;
    for (int i = 0; i < 4; ++i)
        text[i] = char(type >> (24 - 8 * i) & 0xff);
    text[4] = 0;
}

void fileformat_filetypetosym(uint32_t type, symbol **s) {
    if (!s)
        return;
    char text[5];
    fileformat_typetostring(type, text);
    size_t length = 4;
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == 0))
        --length;
    text[length] = 0;
    // A zero byte inside the code ends the text early, as a C string would.
    *s = gensym(text);
}

} // extern "C"
