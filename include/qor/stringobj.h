/*
** qor/stringobj.h
** The string object (class "string"): a growable C text owned by an
** object, so that text can travel as an atom, a dictionary value or an
** attribute value.
*/
#ifndef QOR_STRINGOBJ_H
#define QOR_STRINGOBJ_H

#include "qor/types.h"

QOR_BEGIN_DECLS

struct _string {
    object s_ob;
    char *s_text;     /* a memory block, terminated; null until text is given */
    qlong s_capacity; /* bytes of s_text, terminator included */
};
typedef struct _string stringobj;

/* A string holding a copy of the text (capacity length + 1); a null text
   leaves it without text until some is given. */
QOR_API stringobj *string_new(const char *text);
QOR_API void string_free(stringobj *x);
/* The text, owned by the string; null for a string without text. */
QOR_API const char *string_getptr(stringobj *x);
/* Grows the buffer to size bytes when it is smaller. */
QOR_API void string_reserve(stringobj *x, qlong size);
/* Grows by the appended length plus 512 bytes when the text would not fit. */
QOR_API void string_append(stringobj *x, const char *text);
QOR_API void string_clear(stringobj *x);
QOR_API void string_replace(stringobj *x, const char *text);
/* Replaces every occurrence of find, optionally ignoring case. */
QOR_API void string_substitute(stringobj *x, const char *find, const char *replacement,
                               qlong ignorecase);
/* Removes the last n characters; the old length minus n. */
QOR_API qlong string_chop(stringobj *x, qlong n);
/* The text parsed into atoms (result-array rule). */
QOR_API qerr string_getvalueof(stringobj *x, qlong *count, atom **atoms);
/* The text becomes the atoms written as one text. */
QOR_API qerr string_setvalueof(stringobj *x, qlong count, atom *atoms);
/* Copies the text into the caller's buffer of *size bytes (always
   terminated), or, when *size is 0 or *text null, into a new buffer the
   caller frees, writing its size back. */
QOR_API qerr string_getvaluetext(stringobj *x, qlong *size, char **text);
QOR_API qerr string_setvaluetext(stringobj *x, const char *text);
/* Takes over a terminated text in a memory block from sysmem_newptr. */
QOR_API void string_setptr(stringobj *x, char *text);
/* A copy with a text of its own. */
QOR_API stringobj *string_clone(stringobj *x);
/* The text (terminator included) in a new handle the caller frees. */
QOR_API qerr string_serializeblob(stringobj *x, handle *out);
/* The text becomes at most size - 1 characters of text; capacity size. */
QOR_API qerr string_deserializeblob(stringobj *x, qlong size, const char *text);

/* Makes the class "string" and registers it in "nobox" (once). */
QOR_API void string_initclass(void);

QOR_END_DECLS

#endif
