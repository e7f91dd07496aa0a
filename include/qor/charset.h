/*
** qor/charset.h
** Character sets: checking UTF-8 text.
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

QOR_END_DECLS

#endif
