/*
** core/symbols/common_symbols.h
** Inside the common-symbols table: the slot texts it is built from.
*/
#pragma once

#include "qor/commonsyms.h"

namespace qor {

/* The text of slot n at index n - 1; slot 921 is the empty text. */
extern const char *const common_symbol_texts[COMMON_SYMBOLS_SLOTS];

} // namespace qor
