/*
** qor/json.h
** JSON reading and writing: a reader object that parses text into a
** dictionary or atom array, and a writer object that renders
** dictionaries and atom arrays as JSON text into a handle it holds.
*/
#ifndef QOR_JSON_H
#define QOR_JSON_H

#include "qor/types.h"

QOR_BEGIN_DECLS

struct _dictionary;
struct _atomarray;

/* The reader's error text never needs more bytes than this. */
#define JSONREADER_ERRORSTRING_MAX 512

/* A new reader (class "jsonreader"), freed by the caller with object_free;
   null when none can be made. */
QOR_API object *jsonreader_new(void);
/* Parses zero-terminated JSON text into *value: a "dictionary" object for
   a JSON object, an "atomarray" (owning its objects) for an array; only an
   object or an array parses at the top. Dictionaries arrive read-only
   (unlocked). The caller owns the value, written only on success. 0, or
   -1 on a syntax error, a text that ends inside a value, or a null
   argument. */
QOR_API qerr jsonreader_parse(object *reader, const char *text, atom *value);
/* The same for length bytes of text; a zero byte ends the text early. */
QOR_API qerr jsonreader_parse_len(object *reader, const char *text, qlong length, atom *value);
/* Writes the last parse's error text ("error: none" after a success) into
   out, which holds JSONREADER_ERRORSTRING_MAX bytes; text is the text that
   was parsed, shown around the failure. 0, or -1 for a null argument. */
QOR_API qerr jsonreader_errorstring(object *reader, const char *text, char *out);
/* Past the section that starts at text with the open character and ends
   at its matching close character (quotes honoured, backslashes not), or
   null when text does not start one or it does not end. */
QOR_API const char *json_skipsection(const char *text, char open, char close);
/* json_skipsection with braces. */
QOR_API const char *json_skipobject(const char *text);

struct _dictionary_entry;

/* A new writer (class "jsonwriter") with an empty output, or null when
   none can be made. Freed with object_free, which frees its output unless
   the output was detached. */
QOR_API object *jsonwriter_new(void);
/* The class's free routine (object_free calls it): frees the output unless
   detached. Called directly it only empties the writer. */
QOR_API void jsonwriter_free(object *writer);
/* Appends the dictionary as JSON text, entries in insertion order: "{" on
   its own line, one entry a line at one more tab, "}" on its own line.
   0; -1 for a bad argument; -4 when the output could not grow. */
QOR_API qerr jsonwriter_writedictionary(object *writer, struct _dictionary *d);
/* Appends the elements as "[ a, b ]" (any object answering "getsize" and
   "getindex" may be passed). 0, -1 or -4 as above. */
QOR_API qerr jsonwriter_writeatomarray(object *writer, struct _atomarray *a);
/* Appends one value. 0; -1 for values that do not read back as they are
   (semicolon, comma and dollar atoms, objects of other classes, unknown
   types) although they are written; -4 when the output could not grow. */
QOR_API qerr jsonwriter_writeatom(object *writer, const atom *a);
/* The output text handle, shrunk to the text and its terminator; the
   writer keeps it unless detached. -4 (and null) when the text is
   incomplete because the output could not grow. */
QOR_API qerr jsonwriter_getoutput(object *writer, handle *out);
/* Non-zero: freeing the writer leaves the output to the caller, who frees
   it with sysmem_freehandle; zero takes it back. */
QOR_API qerr jsonwriter_detachoutput(object *writer, qlong detach);
/* The building blocks, for writers of their own layouts: the text as it
   is; the current indentation (tabs, at most 511); indentation, the text
   and a line feed; the text as a JSON string; one dictionary entry as a
   line of the dictionary being written. */
QOR_API qerr jsonwriter_write(object *writer, const char *text);
QOR_API qerr jsonwriter_writeindent(object *writer);
QOR_API qerr jsonwriter_writeline(object *writer, const char *text);
QOR_API qerr jsonwriter_writestring(object *writer, const char *text);
QOR_API qlong jsonwriter_writeentry(struct _dictionary_entry *entry, object *writer);

QOR_END_DECLS

#endif
