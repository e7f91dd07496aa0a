/*
** qor/sysfile.h
** File handles over the platform's files, and the buffered file stream
** ("toolfile") that reads files byte by byte or from memory.
*/
#ifndef QOR_SYSFILE_H
#define QOR_SYSFILE_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* An open file. */
typedef struct _filestruct *filehandle;
/* A buffered file stream: an object, freed with freeobject (which flushes
   a writer and closes the file). */
typedef struct toolfile toolfile;

/* File error codes. */
enum sysfile_error {
    SYSFILE_ERR_DISKFULL = -34,
    SYSFILE_ERR_IO = -36,
    SYSFILE_ERR_BADNAME = -37,
    SYSFILE_ERR_EOF = -39,
    SYSFILE_ERR_TOOMANY = -42,
    SYSFILE_ERR_NOTFOUND = -43,
    SYSFILE_ERR_EXISTS = -48,
    SYSFILE_ERR_PARAM = -50,
    SYSFILE_ERR_NOTAFILE = -1302,
    SYSFILE_ERR_READONLY = -5000
};

/* The last error of the file-handle layer (0 after success). */
QOR_API extern int16_t g_qor_fileerror;

/* Position modes of sysfile_setpos. */
enum { SYSFILE_FROMSTART = 1, SYSFILE_FROMLEOF = 2, SYSFILE_FROMMARK = 3 };

/* Text flags: line breaks (CR, LF or CR LF) become line feeds; the
   encoding is kept as it is. */
#define SYSFILE_TEXT_LINEFEEDS 1
#define SYSFILE_TEXT_KEEP_ENCODING 0x100

/* Reads up to *count bytes (at most 2^32 - 1); *count gets the bytes
   read. 0 or an error code. */
QOR_API qerr sysfile_read(filehandle fh, qlong *count, void *bytes);
/* Writes *count bytes (at most 2^32 - 1); *count gets the bytes written. */
QOR_API qerr sysfile_write(filehandle fh, qlong *count, const void *bytes);
QOR_API qerr sysfile_geteof(filehandle fh, qlong *size);
QOR_API qerr sysfile_seteof(filehandle fh, qlong size);
QOR_API qerr sysfile_setpos(filehandle fh, qlong mode, qlong position);
/* Closes and frees the handle. 0 or an error code. */
QOR_API qerr sysfile_close(filehandle fh);
/* The whole file into a new handle. */
QOR_API qerr sysfile_readtohandle(filehandle fh, handle *h);
/* The rest of the file (at most maxlength bytes; 0 for all) as text in
   the handle, resized to it: UTF-16 with a byte-order mark becomes UTF-8,
   a UTF-8 byte-order mark goes (unless SYSFILE_TEXT_KEEP_ENCODING), and
   line breaks become line feeds with SYSFILE_TEXT_LINEFEEDS. QERR_NONE, or QERR_GENERIC
   for binary contents, a failed read or no memory. */
QOR_API qerr sysfile_readtextfile(filehandle fh, handle h, qlong maxlength, qlong flags);
/* Writes the handle's text (a final zero byte left out) and ends the file
   there. QERR_NONE, or QERR_GENERIC on a write failure or no memory. */
QOR_API qerr sysfile_writetextfile(filehandle fh, handle h, qlong flags);

/* Buffered streams */

/* Registers the class "toolfile". */
QOR_API void toolfile_initclass(void);
/* With type 0 opens the file for reading; else creates (truncates) it for
   writing. Null when that fails (g_qor_fileerror holds why). */
QOR_API toolfile *toolfile_new(const char *name, int16_t path, uint32_t type);
/* A stream reading `size` bytes of the handle, locked while in use. */
QOR_API toolfile *toolfile_fromhandle(handle h, qlong size);
/* Reads the rest of the file into memory and closes the file; the stream
   then reads from that memory, from its start. 0, or -1. */
QOR_API qerr toolfile_burp(toolfile *f);
/* Unlocks and frees the memory of a memory-based stream. */
QOR_API void toolfile_freedata(toolfile *f);
/* The next byte as 0..255, or -1 at the end or after a failed read. */
QOR_API qlong toolfile_getc(toolfile *f);
/* 0, or -1 when writing failed (the error word is then -1). */
QOR_API qlong toolfile_putc(toolfile *f, qlong byte);
QOR_API qlong toolfile_fread(toolfile *f, void *bytes, qlong n);
QOR_API qlong toolfile_fwrite(toolfile *f, const void *bytes, qlong n);
/* The error word: 0 while every write succeeded. */
QOR_API qlong toolfile_error(toolfile *f);
/* Records the header word; 0 when it is the binary message-buffer
   version word 2, else 1. */
QOR_API qlong toolfile_check(toolfile *f, qlong word);
QOR_API qlong toolfile_length(toolfile *f);
/* Flushes a writer and moves to the position. */
QOR_API void toolfile_seek(toolfile *f, qlong position);

QOR_END_DECLS

#endif
