/*
** qor/charset.h
** Character sets: checking UTF-8 text; converting Mac Roman text, the
** encoding of legacy documents, to UTF-8.
*/
#ifndef QOR_CHARSET_H
#define QOR_CHARSET_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* 1 when the bytes are well-formed UTF-8 (no overlong forms, surrogates
   or values above U+10FFFF), else 0 (also for null). A length of -1 reads
   up to the terminator. When given, *ascii becomes 1 when every byte is
   below 0x80, else 0. */
QOR_API qlong charset_isvalidutf8(const char *bytes, qlong length, qlong *ascii);

/* A new zero-terminated block (sysmem_newptr; the caller frees it) holding
   the Mac Roman bytes converted to UTF-8, or null. A length of -1 reads up
   to the terminator; *newlength (optional) gets the converted length. */
QOR_API char *charset_macromantoutf8(const char *bytes, qlong length, qlong *newlength);
/* The symbol itself when its text is pure ASCII, else the symbol of its
   text converted from Mac Roman. */
QOR_API symbol *charset_macromantoutf8_sym(symbol *s);

QOR_END_DECLS

#endif
