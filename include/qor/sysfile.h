/*
** qor/sysfile.h
** File handles over the platform's files, windows of files, memory
** handles and memory blocks, and the buffered file stream ("toolfile")
** that reads files byte by byte or from memory.
*/
#ifndef QOR_SYSFILE_H
#define QOR_SYSFILE_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* An open file, a window of one, or memory read and written as a file. */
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

/* Position modes of sysfile_setpos: 0 stays where it is. */
enum { SYSFILE_ATMARK = 0, SYSFILE_FROMSTART = 1, SYSFILE_FROMLEOF = 2, SYSFILE_FROMMARK = 3 };

/* Handle flags. The openers set the kind (memory handle or block); the
   caller adds what the memory may do and who frees it. */
enum sysfile_flags {
    SYSFILE_SUBFILE = 0x1,        /* a window (offset, length) of the file or memory */
    SYSFILE_RESOURCEHANDLE = 0x4, /* memory released, not freed, at close */
    SYSFILE_RESOURCEFILE = 0x8,   /* the file is closed as a resource file */
    SYSFILE_NOCLOSE = 0x10,       /* stands for a volume: close closes no file */
    SYSFILE_MEMORY_HANDLE = 0x20, /* set by sysfile_openhandle */
    SYSFILE_MEMORY_BLOCK = 0x40,  /* set by sysfile_openptrsize */
    SYSFILE_WRITABLE = 0x80,      /* the memory may be written */
    SYSFILE_GROWABLE = 0x100,     /* writes past the end grow it; close trims it */
    SYSFILE_HANDOVER = 0x200,     /* close frees the memory handle */
    SYSFILE_BORROWED = 0x400      /* close leaves the memory alone */
};

/* Text flags. Of the line breaks the first set in this order wins; with
   none, the bytes pass as they are. */
#define SYSFILE_TEXT_LINEFEEDS 1     /* breaks (CR, LF, CR LF) become LF */
#define SYSFILE_TEXT_CR 2            /* become CR */
#define SYSFILE_TEXT_CRLF 4          /* become CR LF */
#define SYSFILE_TEXT_NATIVE 8        /* become this platform's break, LF */
#define SYSFILE_TEXT_KEEP_ENCODING 0x100 /* reading: no guess, no conversion */
#define SYSFILE_TEXT_TERMINATE 0x200 /* reading: a zero byte after the text */

/* A handle reading (and with SYSFILE_WRITABLE writing) the memory handle,
   from position 0 over its whole size. 0, or -4 out of memory. */
QOR_API qerr sysfile_openhandle(handle h, qlong flags, filehandle *fh);
/* The same over a block of `size` bytes, which stays the caller's. -1 with
   SYSFILE_GROWABLE: a block cannot grow. */
QOR_API qerr sysfile_openptrsize(char *block, qlong size, qlong flags, filehandle *fh);
/* The object told "fclose" (with no other argument) when the handle
   closes; null for none. */
QOR_API qerr sysfile_setobject(filehandle fh, object *owner);

/* Reads up to *count bytes (at most 2^32 - 1); *count gets the bytes
   read. From memory, 0 also when nothing is left; from a file or window,
   SYSFILE_ERR_EOF when its end cut the read short. */
QOR_API qerr sysfile_read(filehandle fh, qlong *count, void *bytes);
/* Writes *count bytes (at most 2^32 - 1); *count gets the bytes written.
   Windows and memory opened without SYSFILE_WRITABLE answer -1; memory
   that cannot grow takes what fits. */
QOR_API qerr sysfile_write(filehandle fh, qlong *count, const void *bytes);
/* The length: of the memory or window, else of the file. *size is 0 on
   failure. */
QOR_API qerr sysfile_geteof(filehandle fh, qlong *size);
/* Sets the length; memory is never grown here (-1 past its size). */
QOR_API qerr sysfile_seteof(filehandle fh, qlong size);
/* The position, counted from the window's start; stored only on success. */
QOR_API qerr sysfile_getpos(filehandle fh, qlong *position);
/* Moves by mode (SYSFILE_ATMARK, _FROMSTART, _FROMLEOF, _FROMMARK); in
   memory and windows the position is held inside the length. */
QOR_API qerr sysfile_setpos(filehandle fh, qlong mode, qlong position);
/* Closes and frees the handle, freeing or trimming memory by its flags,
   then tells the owner. 0 or an error code. */
QOR_API qerr sysfile_close(filehandle fh);
/* A new memory handle of the handle's length, filled from the current
   position; *h is the caller's whatever the read answered. -1 without
   memory, else the read's result. */
QOR_API qerr sysfile_readtohandle(filehandle fh, handle *h);
/* The same into a new memory block (sysmem_freeptr). */
QOR_API qerr sysfile_readtoptr(filehandle fh, char **block);
/* Copies `count` bytes (0: the source's length) from the source's
   position to the destination's, which then ends there. */
QOR_API qerr sysfile_spoolcopy(filehandle src, filehandle dst, qlong count);
/* Text from the current position into the handle, resized to it (limit:
   at most that many bytes when nonzero and no break flag is set). Unless
   SYSFILE_TEXT_KEEP_ENCODING, the encoding is guessed and the text made
   UTF-8 without a byte-order mark. 0, or -1 for binary contents, a failed
   read or conversion (the handle then holds the bytes as read) or no
   memory. */
QOR_API qerr sysfile_readtextfile(filehandle fh, handle h, qlong limit, qlong flags);
/* Writes the handle's text (a final zero byte left out) with the chosen
   breaks and ends the file there. 0, or -1 on a failed write or no
   memory. */
QOR_API qerr sysfile_writetextfile(filehandle fh, handle h, qlong flags);

/* Buffered streams */

/* Registers the class "toolfile". */
QOR_API void toolfile_initclass(void);
/* With type 0 opens the file for reading; else creates (truncates) it for
   writing. Null when that fails (g_qor_fileerror holds why). */
QOR_API toolfile *toolfile_new(const char *name, int16_t path, uint32_t type);
/* A stream reading `size` bytes of the handle, locked while in use and
   left with its earlier lock state when the stream is freed. Bytes
   written to it are appended after those `size` bytes. */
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
/* Records the binary message-buffer format version; 0 when it is one
   this reader accepts (2 or 3), else 1. */
QOR_API qlong toolfile_check(toolfile *f, qlong word);
QOR_API qlong toolfile_length(toolfile *f);
/* Flushes a writer and moves to the position. */
QOR_API void toolfile_seek(toolfile *f, qlong position);

QOR_END_DECLS

#endif
