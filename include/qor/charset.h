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
   or values above U+10FFFF), else 0. A length of -1 reads up to the
   terminator; with a length, a zero byte is allowed only as the last
   counted byte. When given, *ascii becomes 1 when no byte of 0x80 or above
   came before the test ended, else 0; a null text answers 0 and leaves
   *ascii untouched. */
QOR_API qlong charset_isvalidutf8(const char *bytes, qlong length, qlong *ascii);

/* A new zero-terminated block (sysmem_newptr; the caller frees it) holding
   the Mac Roman bytes converted to UTF-8, or null. A negative length means
   the zero-terminated text including its terminator, so *newlength
   (optional) then counts the converted terminator too; with a length it
   counts the converted bytes alone. */
QOR_API char *charset_macromantoutf8(const char *bytes, qlong length, qlong *newlength);
/* The symbol itself when its text is valid UTF-8 (pure ASCII included),
   else the symbol of its text converted from Mac Roman. */
QOR_API symbol *charset_macromantoutf8_sym(symbol *s);

/* The encoding of text read from a file: "utf-8" for valid UTF-8,
   "utf-16be" or "utf-16le" for a byte-order mark, "binary" when zero bytes
   show the bytes are no single-byte text, else "macroman". */
QOR_API symbol *charset_whichencoding(const char *bytes, qlong length, qlong *ascii);
/* The characters of a zero-terminated UTF-8 text; *bytecount (optional)
   gets its length in bytes. */
QOR_API qlong charset_utf8_count(const char *text, qlong *bytecount);
/* The position the given number of characters away (backwards when
   negative, never past the start of the text, which the caller ensures);
   forwards it stops at the terminator. *bytecount gets the signed
   distance in bytes. */
QOR_API char *charset_utf8_offset(char *text, qlong characters, qlong *bytecount);
/* Percent-encodes the text into `out`, which holds three times the text's
   length plus 1. 0, or -1 for a null pointer. */
QOR_API qerr charset_urlencode(const char *text, char *out);

/* 1 and a new block (*out, sysmem; the caller frees it) holding the text
   in composed form (NFC), *outsize its size; 0 and nothing made when the
   first `length` bytes are ASCII, the text is not valid UTF-8 or `out` is
   null. */
QOR_API qlong qorstring_conform(const char *text, qlong length, char **out, qlong *outsize);
/* A new zero-terminated UTF-16 text (sysmem); *length its units. Bytes of
   invalid UTF-8 become "*", with an error posted before and after. */
QOR_API uint16_t *UTF8ToUnicode(const char *text, qlong *length);
/* A new zero-terminated UTF-8 text in composed form (sysmem); a count of 0
   reads up to a zero unit. *length: the count for ASCII, else the block's
   size. */
QOR_API char *UnicodeToUTF8(const uint16_t *units, qlong count, qlong *length);
QOR_API uint16_t *charset_utf8tounicode(const char *text, qlong *length);
QOR_API char *charset_unicodetoutf8(const uint16_t *units, qlong count, qlong *length);

/* Mac Roman from UTF-8: a new block, or null when the text is no valid
   UTF-8 or holds a character Mac Roman lacks. Lengths and the count as
   for charset_macromantoutf8. */
QOR_API char *charset_utf8tomacroman(const char *bytes, qlong length, qlong *newlength);

/* Converters between the encodings "utf-8", "utf-16" (big-endian),
   "utf-16be", "utf-16le", "iso-8859-1", "us-ascii", "macroman", "ms-ansi"
   and "shift_jis". A converter belongs to one thread at a time. It is an
   object of the class "charset_converter" in the "nobox" name space, also
   made by class name with the two encoding symbols; its message "convert"
   is charset_converter_convert, and object_free frees it as
   charset_converter_free does. */
typedef struct _charset_converter t_charset_converter;
/* The library's name of an encoding symbol, or null. */
QOR_API const char *charset_encoding_sym2enc(symbol *s);
/* Null, with the error posted, for an unknown encoding or pair. */
QOR_API t_charset_converter *charset_converter_new(symbol *from, symbol *to);
QOR_API void charset_converter_free(t_charset_converter *c);
/* 0 and a new block of exactly the converted bytes (no terminator added);
   -1 for a null or empty argument and, posted, for any conversion that is
   not clean; -4 out of memory. */
QOR_API qerr charset_converter_convert(t_charset_converter *c, const char *in, qlong count,
                                       char **out, qlong *outcount);
/* As the converter, made and freed for the call; the block gets a
   terminating zero unless it ends in one (the count includes it). */
QOR_API qerr charset_convert(symbol *from, const char *in, qlong count, symbol *to, char **out,
                             qlong *outcount);

QOR_END_DECLS

#endif
