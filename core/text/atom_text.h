/*
** core/text/atom_text.h
** Caller-buffer forms of the atom text functions, for code that may run
** on any thread and so must not share the static buffers of atom_string
** and attostr.
*/
#pragma once

#include "qor/atom.h"

#include <cstddef>

namespace qor {

/* Room enough for the display text of any atom, terminator included. */
constexpr size_t kAtomDisplayMax = 32768;

/* atom_string's text, cut to fit `size` bytes; returns out. */
const char *atom_display(const atom *a, char *out, size_t size);
/* attostr's text, cut to fit `size` bytes; returns out. */
const char *atom_display_word(qlong type, const atomword *value, char *out, size_t size);

/* The escaping of slash_flags into `size` bytes (never split inside an
   escape); true when the text needed escaping. */
bool slash_text(const char *text, qlong flags, char *out, size_t size);
/* Whether an escaped symbol text must be written between double quotes. */
bool text_needs_quotes(const char *text);
/* The quoted form of an escaped text into `size` bytes; returns out. */
const char *quote_escaped(const char *escaped, char *out, size_t size);
/* A symbol's written form: escaped with the flags, then quoted when
   needed; returns out. */
const char *symbol_written(const char *text, qlong flags, char *out, size_t size);
/* A dollar-symbol's written form: "$" and its escaped text, never quoted,
   so blanks are escaped too; returns out. */
const char *dollsym_written(const char *text, qlong flags, char *out, size_t size);
/* A float's written form: "%f", then the float format; returns out. */
const char *float_written(double value, char *out, size_t size);

/* The process-wide switch of the tidying step of the float format (on
   from the start); returns the previous setting. */
bool atomtext_setfloatcorrection(bool on);

} // namespace qor
