/*
** files/handles/sysfile_linebreaks.h
** Line breaks of text files: the break a text flag asks for, and the
** conversion of a stream of bytes, in pieces, to that break. CR, LF and
** CR LF each make one break, also when a CR ends one piece and its LF
** starts the next.
*/
#pragma once

#include "qor/types.h"

#include <cstddef>

namespace qor {

struct LineBreaks {
    char text[2]; /* the break written */
    int size;     /* 0: the text flags ask for none */
    bool mark;    /* the last byte seen was a CR */
};

/* The break of the first of the flags 0x1, 0x2, 0x4, 0x8 that is set. */
LineBreaks linebreaks_for(qlong flags);

/* Converts the next n bytes into `out`, which holds n * size bytes;
   answers the bytes written. With one-byte breaks `out` may be `in`. */
size_t linebreaks_convert(LineBreaks &lb, const char *in, size_t n, char *out);

} // namespace qor
