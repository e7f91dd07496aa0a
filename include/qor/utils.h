/*
** qor/utils.h
** Small string and number utilities: bounded copies and formatting that
** always terminate, Pascal strings, ASCII case, quoting, escaping of LIKE
** patterns, version comparison, debugger text and the shared
** pseudo-random generator.
*/
#ifndef QOR_UTILS_H
#define QOR_UTILS_H

#include "qor/types.h"

#include <stdarg.h>

QOR_BEGIN_DECLS

/* Bounded copies and formatting; the output is always terminated. */
/* Copies at most size - 1 bytes; null (nothing done) for a null argument
   or a size of 0 or less. */
QOR_API char *strncpy_zero(char *dst, const char *src, qlong size);
/* Appends so that the result holds at most size - 1 bytes; null when the
   size is 0 or less or the destination is already full. */
QOR_API char *strncat_zero(char *dst, const char *src, qlong size);
/* The full formatted length (which may exceed size - 1); 0 for a size of
   0 or less. */
QOR_API qlong snprintf_zero(char *buffer, qlong size, const char *fmt, ...) QOR_PRINTF(3, 4);
QOR_API qlong vsnprintf_zero(char *buffer, qlong size, const char *fmt, va_list args);

/* A copy in a new memory block; release it with freestring. */
QOR_API char *newstr(const char *text);
QOR_API void freestring(char *text);

/* Pascal strings: a length byte (0..255), then that many bytes. */
QOR_API void ptoccpy(char *dst, const unsigned char *src);
/* Keeps the first 255 bytes of longer texts. */
QOR_API void ctopcpy(unsigned char *dst, const char *src);
/* Note the order: source first, then destination. */
QOR_API void pstrcpy(const unsigned char *src, unsigned char *dst);

/* ASCII case; other bytes are left as they are. */
QOR_API char char_tolower(char c);
QOR_API char char_toupper(char c);
QOR_API void lower_string(char *text);
QOR_API void upper_string(char *text);

/* While the text begins with "[", drops its first and last characters. */
QOR_API void debracket(char *text);
/* Drops trailing "0" characters, keeping at least one character; the
   remaining length minus one (0 for the empty text). */
QOR_API qlong truncate_zeros(char *text);

/* The four characters of a code, in a buffer the next call overwrites. */
QOR_API const char *OSTypeString(uint32_t type);
/* The text between double quotes when it holds white space (at most 2,045
   bytes of it), else the text itself; the quoted form lives in a buffer
   the next call overwrites. */
QOR_API const char *quotestring(const char *text);
/* Quotes into the caller's buffer, which must hold strlen(src) + 7 bytes;
   with `escape` the quotes are written escaped for message text. */
QOR_API void quotestring_copy(const char *src, char *dst, qlong escape);

/* Escapes the LIKE wildcards "_" and "%" as "[_]" and "[%]", and the
   escape character "[" itself as "[[]", so typed text matches itself, in a new
   memory block (release with sysmem_freeptr); null for null.
   This is not protection against SQL injection: queries bind outside
   values as parameters, and this only keeps wildcards literal inside a
   LIKE pattern. */
QOR_API char *sqlstring_escape(const char *text);

/* 1 when version a is older than b, -1 when newer, 0 when equal or when
   either is not a semantic version. */
QOR_API qlong versioncmp(const char *a, const char *b);

/* Formats at most 199 bytes for the debugger output (standard error). */
QOR_API void debug_printf(const char *fmt, ...) QOR_PRINTF(1, 2);

/* The shared generator: numbers 1 to 2,147,483,646. A seed of 0 takes
   the current millisecond tick instead. */
QOR_API void rand_setseed(qlong seed);
QOR_API qlong rerand(void);
/* The same generator with the caller's seed word and the shared table. */
QOR_API qlong ran1(int32_t *seed);
/* The same generator on caller-held state: seed word, a table of 32
   values and the last output, which receives the number. */
QOR_API void ran1s(int32_t *seed, int32_t table[32], int32_t *last);

QOR_END_DECLS

#endif
