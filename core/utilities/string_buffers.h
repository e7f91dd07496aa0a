/*
** core/utilities/string_buffers.h
** Caller-buffer forms of the utilities that answer in a static buffer
** (quotestring, OSTypeString), for code that may run on any thread.
*/
#pragma once

#include "qor/utils.h"

#include <cstddef>

namespace qor {

/* The buffer quotestring keeps, terminator included. */
constexpr size_t kQuoteBufferSize = 2048;

/* The text itself when it needs no quotes (empty, already quoted, or no
   white space in its first size - 3 bytes), else `out` holding it between
   double quotes, cut to fit `size` bytes (at least 3). "" for null. */
const char *quote_text(const char *text, char *out, size_t size);

/* The four characters of a code and a terminator in out[0..4]; returns out. */
const char *ostype_text(uint32_t type, char out[5]);

} // namespace qor
