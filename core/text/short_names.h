/*
** core/text/short_names.h
** The symbols of short tokens, through a small cache kept by each thread:
** message text repeats a few names over and over, and a hit skips the
** symbol table's hashing and probing.
*/
#pragma once

#include "qor/symbol.h"

#include <cstddef>

namespace qor {

/* The longest token the cache holds. */
constexpr size_t kShortNameMax = 15;

/* The symbol gensym gives for token[0..len), 0 < len <= kShortNameMax,
   which holds no zero byte. `token` must have 16 readable bytes; those
   past len are ignored. Null when the symbol table could not make it. */
symbol *short_name_intern(const char *token, size_t len);

} // namespace qor
