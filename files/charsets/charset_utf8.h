/*
** files/charsets/charset_utf8.h
** UTF-8 checks that the converters and their callers share.
*/
#pragma once

#include <cstddef>

namespace qor {

/* Whether every run between the zero bytes of `bytes[0..n)` is well-formed
   UTF-8: converters hand on whatever bytes they were given, zeros
   included, so a zero byte is no fault of the text. */
bool utf8_valid_between_zeros(const char *bytes, size_t n);

/* Ends the text held in `size` bytes at a whole character: a text that
   fills the buffer (the last byte made the terminating zero) loses the
   bytes of a character the end cut in two. */
void utf8_end_at_whole_character(char *text, size_t size);

} // namespace qor
