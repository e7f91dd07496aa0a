/*
** core/text/atom_parse.h
** The message-text lexer for code inside the library: the same cutting
** of text into atoms as readatom_flags, with the token scratch's size
** given by the caller and offsets as size_t.
*/
#pragma once

#include "qor/atom.h"

#include <cstddef>

namespace qor {

/* Reads the next atom of text[0, len) from `pos` into `out` with the
   current lexer: true with `pos` past the atom, false when only blanks
   remained (`pos` at the end). `token` (at least 2 bytes) is the scratch
   of one token; longer tokens are cut to size - 1 characters. `flags` are
   ATOMTEXT_COMMA_PLAIN and ATOMTEXT_SEMI_PLAIN. */
bool lex_atom(const char *text, size_t len, size_t &pos, atom &out, qlong flags, char *token,
              size_t size);

/* The same with the legacy lexer, which ignores the flags. */
bool lex_atom_legacy(const char *text, size_t len, size_t &pos, atom &out, char *token,
                     size_t size);

/* Whether the lexer would read these n characters, unquoted, as a long
   or a float. */
bool reads_as_number(const char *text, size_t n);

/* Whether readatom uses the legacy lexer now. */
bool lexer_legacy_selected();

/* lex_atom, or lex_atom_legacy while the legacy lexer is selected: what
   readatom_flags does. */
bool lex_atom_selected(const char *text, size_t len, size_t &pos, atom &out, qlong flags,
                       char *token, size_t size);

/* Moves past the next atom as lex_atom_selected would, without making it
   (no symbol is interned); false when only blanks remained. */
bool lex_skip(const char *text, size_t len, size_t &pos, qlong flags, char *token, size_t size);

} // namespace qor
