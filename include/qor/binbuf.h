/*
** qor/binbuf.h
** Message buffers: atoms in which semicolons end messages and commas
** separate messages to the same receiver; their text form, evaluation with
** "$" arguments, and their files (message text or the binary "qorb" form).
** Atom buffers: the counted atom arrays that hold box text and
** message-box contents.
*/
#ifndef QOR_BINBUF_H
#define QOR_BINBUF_H

#include <stdarg.h>

#include "qor/types.h"

QOR_BEGIN_DECLS

/* A message buffer; its storage is private to the object system. */
typedef struct binbuf binbuf;

/* A counted atom array in one memory block: the count, then the atoms.
   The owner holds the pointer; calls that resize it take the address of
   the owner's pointer and replace it. */
typedef struct atombuf {
    qlong a_argc;
    atom a_argv[1];
} atombuf;

/* A message appended at once holds at most this many atoms. */
#define BINBUF_MESSAGE_MAX 4096
/* atombuf_eval passes at most this many argument atoms. */
#define ATOMBUF_EVAL_ARGS_MAX 19

/* Four-character file types of message-buffer files. */
#define BINBUF_FILETYPE_BINARY FOURCC('q', 'o', 'r', 'b')
#define BINBUF_FILETYPE_TEXT FOURCC('T', 'E', 'X', 'T')

/* Creation and storage */

/* A new empty buffer (the class "binbuf" is made on first use); free it
   with freeobject. Null when memory runs out. */
QOR_API binbuf *binbuf_new(void);
/* Makes the class "binbuf" (methods "set" and "append"). */
QOR_API void c_binbuf(void);
/* The class's destructor: frees the storage. */
QOR_API void binbuf_free(binbuf *b);
QOR_API void binbuf_clear(binbuf *b);
QOR_API qlong binbuf_countatoms(binbuf *b);
/* Appends n atoms; `grow` adds headroom to the type area, `checksize`
   keeps a handle that is already large enough. 0, or -1 when the storage
   cannot grow (the buffer is then unchanged). Atoms of types a buffer
   cannot hold are left out with a posted line. */
QOR_API qerr binbuf_insq(binbuf *b, qlong n, const atom *atoms, qlong grow, qlong checksize);
/* Appends one message and a semicolon (the selector is ignored). At most
   BINBUF_MESSAGE_MAX atoms are kept. Symbols "#n" and "#n..." of the
   caller's array are re-typed in place as "$" arguments. */
QOR_API void binbuf_insert(binbuf *b, symbol *s, qlong argc, atom *argv);
/* Replace (set) or extend (append) the contents; the caller's symbols are
   re-typed in place by the editing rule ("$1", ";", ",", backslashes). */
QOR_API qerr binbuf_set(binbuf *b, symbol *s, qlong argc, atom *argv);
QOR_API qerr binbuf_append(binbuf *b, symbol *s, qlong argc, atom *argv);
/* Appends n longs taken from the handle's 64-bit words. */
QOR_API void binbuf_inshandle(binbuf *b, handle h, qlong n);
/* Removes the atoms between two read positions. */
QOR_API void binbuf_delete(binbuf *b, qlong typefrom, qlong typeto, qlong valuefrom, qlong valueto);

/* Reading, from a position (type index, value offset) that starts at 0 0:
   0 and the next atom, or 1 at the end (the atom's type is then 0). */
QOR_API qlong binbuf_getatom(binbuf *b, qlong *typeindex, qlong *valueoffset, atom *a);
/* 0 when the next atom is a long (getint32, its low 32 bits) or a
   semicolon (getsemi); else 1. The atom is consumed either way. */
QOR_API qlong binbuf_getint32(binbuf *b, qlong *typeindex, qlong *valueoffset, int32_t *value);
QOR_API qlong binbuf_getsemi(binbuf *b, qlong *typeindex, qlong *valueoffset);

/* Text. binbuf_totext renders every atom into the handle (not
   zero-terminated) and sets *size; 1 when memory runs out (the handle is
   then 1 byte and *size 0). binbuf_text replaces the contents by the atoms
   of len bytes of text, binbuf_addtext appends them (separators then
   become the symbols ";" and ","); 0, or 1 when memory runs out. */
QOR_API qerr binbuf_totext(binbuf *b, handle h, qlong *size);
QOR_API qerr binbuf_text(binbuf *b, handle h, qlong len);
QOR_API qerr binbuf_addtext(binbuf *b, handle h, qlong len);
QOR_API qerr binbuf_dotext(binbuf *b, handle h, qlong len, qlong replace);
/* Turns curly single quotes of converted text into double quotes, in
   place, within len bytes. */
QOR_API void binbuf_smartquotestoquotes(char *text, qlong len);

/* Atom buffers */

/* A buffer of argc atoms (none for a negative count), copied from argv
   when it is given. Null when memory runs out. */
QOR_API atombuf *atombuf_new(qlong argc, const atom *argv);
QOR_API qlong atombuf_count(atombuf *ab);
QOR_API void atombuf_free(atombuf *ab);
/* The atoms of b from the read position to its end; `skip` is the number
   of atoms read to reach that position. */
QOR_API atombuf *atombuf_frombinbuf(binbuf *b, qlong typeindex, qlong valueoffset, qlong skip);
/* Replaces *ab (freed) by the atoms of len bytes of text; flags are the
   lexer's (ATOMTEXT_COMMA_PLAIN, ATOMTEXT_SEMI_PLAIN). 0, or 1 when memory
   runs out (*ab is then null). */
QOR_API qerr atombuf_text(atombuf **ab, handle text, qlong len);
QOR_API qerr atombuf_text_flags(atombuf **ab, handle text, qlong len, qlong flags);
/* The buffer's text into the handle (not zero-terminated); 0, or 1 when
   memory runs out. */
QOR_API qerr atombuf_totext(atombuf *ab, handle h, qlong *size);
QOR_API qerr atombuf_totext_flags(atombuf *ab, handle h, qlong *size, qlong flags);
/* Re-types atoms first .. first+n-1 by the editing rule; 0 0 means all. */
QOR_API void atombuf_set(atombuf *ab, qlong first, qlong n);
/* Replace *ab by a new buffer: the given atoms, or the old atoms with the
   given ones before or after them (only given atoms are re-typed). */
QOR_API void atombuf_replace(atombuf **ab, symbol *s, qlong argc, const atom *argv);
QOR_API void atombuf_prepend(atombuf **ab, symbol *s, qlong n, const atom *atoms);
QOR_API void atombuf_append(atombuf **ab, symbol *s, qlong n, const atom *atoms);
/* 0 and the atom at *index (advanced), or 1 at the end. */
QOR_API qlong atombuf_next(atombuf *ab, qlong *index, atom *a);
QOR_API qlong atombuf_firstatom(atombuf *ab, atom *a);
/* Overwrites the atom at index when it exists. */
QOR_API void atombuf_subst(atombuf *ab, const atom *a, qlong index);
/* Replaces "#n" placeholders (marker '#' or '$') by the arguments; 1 when
   an atom changed. Flags: 1 keeps out-of-range placeholders as "#n". */
QOR_API qlong atombuf_replacepoundargs(atombuf *ab, qlong argc, atom *argv);
QOR_API qlong atombuf_replaceargs(atombuf *ab, qlong argc, atom *argv, char marker, qlong flags);
/* Bit 0: the first atom is "patcher" or "p"; bit 1: more than one atom and
   a semicolon or comma among them. */
QOR_API qlong atombuf_misc(atombuf *ab);
/* The first min(count, limit) atoms as plain atoms for saving. */
QOR_API void atombuf_save(atombuf *ab, atom *out, qlong limit);
/* When atoms[0] is the symbol sym: 0, *n the longs after it and *h a new
   handle of their 64-bit values (the caller frees it); 1 when it is not;
   -1 when the handle cannot be made. */
QOR_API qerr atombuf_gethandle(qlong count, const atom *atoms, handle *h, qlong *n, symbol *sym);
/* Evaluates message-box contents with up to ATOMBUF_EVAL_ARGS_MAX
   arguments; the last method's result. */
QOR_API void *atombuf_eval(atombuf *ab, qlong argc, const atom *argv, void *receiver);

/* Evaluation. An argument list's slot 0 is reserved; "$n" takes slot n.
   With no receiver, the first atom of a message names one by the object
   bound to its symbol. Each returns the last method's result. */

/* Over n atoms of an array (message-box contents). */
QOR_API void *aeval(qlong n, const atom *atoms, qlong count, const atom *args, void *receiver);
/* Over a buffer's storage (its handle and type-area size). */
QOR_API void *eval(handle storage, qlong typearea, qlong count, const atom *args, void *receiver);
QOR_API void *eval_internal(handle storage, qlong typearea, qlong count, const atom *args,
                            void *receiver, atom *scratch, qlong size);
/* Pads the arguments (slot 0 a number unique to the call, then nine) and
   evaluates with a scratch of BINBUF_MESSAGE_MAX atoms. */
QOR_API void *binbuf_eval(binbuf *b, qlong argc, const atom *argv, void *receiver);
/* The same with a scratch of `size` atoms (0: room for every atom). */
QOR_API void *binbuf_eval_dynamic(binbuf *b, qlong argc, const atom *argv, void *receiver,
                                  qlong size);
/* Evaluates with the caller's argument list as it is. */
QOR_API void *binbuf_make(binbuf *b, qlong count, const atom *args, void *receiver);
/* Evaluates a legacy document: the object it made (the newest object),
   else null; a table goes to the table hook. */
QOR_API void *binbuf_loadeval(binbuf *b, qlong count, const atom *args, void *receiver);
/* 1 when the first atom is "qor", "#N", "new" or "table". */
QOR_API qlong binbuf_chkload(binbuf *b);
/* atombuf_gethandle over the buffer's atoms: 0 or 1. */
QOR_API qlong binbuf_gethandle(binbuf *b, handle *h, qlong *n, symbol *sym);
/* Appends one message built from a type string ("l" long, "f" float, "s"
   symbol, "o" object; others skipped; at most 32) and a semicolon. */
QOR_API void binbuf_valistinsert(binbuf *b, const char *types, va_list args);
QOR_API void binbuf_vinsert(binbuf *b, const char *types, ...);

/* Files. `path` is a path id (qor/path.h); binary selects the "qorb"
   form, else message text. */

struct toolfile;

/* 0 on success; 1 or -1 on failure (posted). Clears the buffer first. */
QOR_API qerr binbuf_read(binbuf *b, const char *name, int16_t path, qlong binary);
/* 0 on success, 1 on failure (posted). An existing file is replaced only
   once the new contents are completely written. */
QOR_API qerr binbuf_write(binbuf *b, const char *name, int16_t path, qlong binary);
QOR_API qerr binbuf_writefiletype(binbuf *b, const char *name, int16_t path, qlong binary);
/* Refuses a file in the older binary form; closes it; 1. */
QOR_API qerr binbuf_oldread(binbuf *b, struct toolfile *file, const char *name);
/* 0 with the whole text file in a new handle, or 1 (posted). */
QOR_API qerr readtohandle(const char *name, int16_t path, handle *h, qlong *size);

/* The binary writer: one file at a time, main thread only. */
QOR_API qerr bf_opentowrite(const char *name, int16_t path, qlong binary);
QOR_API void bf_putatom(const atom *a);
QOR_API void bf_putint32(qlong kind, qlong smallkind, qlong value);
/* 0, or the first error met while writing; the final file is replaced
   only when there was none. */
QOR_API qerr bf_closewrite(void);
QOR_API qlong bs_index(symbol *s);
QOR_API qerr bs_quit(qerr error);

/* The binary reader: one file at a time, main thread only. */
QOR_API struct toolfile *bf_chktype(const char *name, int16_t path, qlong *isnew);
QOR_API qerr bf_newformat(const char *name, int16_t path, qlong *isnew);
QOR_API qerr bf_openfromtoolfile(struct toolfile *file, qlong binary);
/* 0 with the next atom, or -1 (type 0) at the end or on a bad record. */
QOR_API qlong bf_getatom(atom *a);
QOR_API qlong bf_getlong(qlong size);
QOR_API symbol *bf_getsym(void);
QOR_API void bf_closeread(void);
/* Reads a binary file and evaluates it as message-box contents; the
   object made, or null. */
QOR_API void *bf_fastload(const char *name, int16_t path, qlong binary, qlong argc,
                          const atom *argv);
/* The same from a handle of `size` bytes, which the call frees. */
QOR_API void *bf_singlefast(handle h, qlong size, qlong argc, const atom *argv);

QOR_END_DECLS

#endif
