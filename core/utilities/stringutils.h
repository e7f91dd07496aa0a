/*
** core/utilities/stringutils.h
** Text substitution that the object system and the interface layer share.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* A new text (sysmem_newptrclear; the caller frees it with
   sysmem_freeptr) in which every occurrence of `find` is replaced by
   `replacement`; with ignorecase non-zero letters match without regard to
   case (ASCII letters; other bytes must match exactly). An empty or null
   `find` gives a copy of the text. Null when text is null or memory runs
   out. */
char *stringutils_substitute(const char *text, const char *find, const char *replacement,
                             qlong ignorecase);

} // extern "C"
