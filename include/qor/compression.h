/*
** qor/compression.h
** Compressed patcher text: bytes (usually JSON) compressed in the zlib
** format and written as base-64 lines between two marker lines, a form
** that plain-text channels such as the clipboard carry unharmed and that
** is recognised inside surrounding text; and its headless form, the same
** encoded data as one unbroken line. Safe to call from any thread on
** separate data.
*/
#ifndef QOR_COMPRESSION_H
#define QOR_COMPRESSION_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* 1 when the begin marker starts at some position p before the first zero
   byte with p < length - 38, else 0 (also for a null text). */
QOR_API qlong compression_istextcompressedjson(const char *text, qlong length);

/* Resizes the handle and fills it with the zero-terminated compressed
   patcher text of the bytes. 0, or -1 for a null handle, null bytes with
   a positive length, or memory running out. */
QOR_API qerr compression_compressjson(const char *data, qlong length, handle h);
/* The same, as the headless text. */
QOR_API qerr compression_compressjson_headless(const char *data, qlong length, handle h);

/* Finds the compressed text inside the given bytes (a zero byte ends them
   early) and puts the decompressed bytes and a terminating zero in the
   handle. 0; -1 when there is no begin marker, when the encoded body or
   its compressed data is damaged or cut short, or when memory runs out;
   on -1 the handle is unchanged. */
QOR_API qerr compression_decompressjson(const char *text, qlong length, handle h);
/* The same for a headless text. */
QOR_API qerr compression_decompressjson_headless(const char *text, qlong length, handle h);

QOR_END_DECLS

#endif
