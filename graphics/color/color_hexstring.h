/*
** graphics/color/color_hexstring.h
** A colour as hexadecimal text, into a buffer the caller owns: the form
** for code inside the library, which never shares a buffer with anyone.
*/
#pragma once

#include "qor/jgraphics.h"

namespace qor {

/* RRGGBB, or AARRGGBB with alpha, upper case and ended by a zero, in out;
   answers out. */
char *jrgba_hexstring(const jrgba *color, bool with_alpha, char out[9]);

} // namespace qor
