/*
** qor/json.h
** JSON reading and writing: a reader object that parses text into a
** dictionary, atom array or plain value, and a writer object that renders
** dictionaries and atom arrays as JSON text into a handle it holds.
*/
#ifndef QOR_JSON_H
#define QOR_JSON_H

#include "qor/types.h"

QOR_BEGIN_DECLS

struct _dictionary;
struct _atomarray;

/* A new reader, freed by the caller with object_free; null when none can
   be made. */
QOR_API object *jsonreader_new(void);
/* Parses zero-terminated JSON text into *value (a "dictionary" object for
   a JSON object, an "atomarray" for an array, else a number or symbol),
   which the caller owns. 0, or non-zero on a syntax error or a null
   argument. */
QOR_API qerr jsonreader_parse(object *reader, const char *text, atom *value);

/* A new writer (class "jsonwriter"), or null when none can be made.
   Freeing it frees its output unless the output was detached. */
QOR_API object *jsonwriter_new(void);
/* Appends the dictionary as JSON text, entries in insertion order. 0. */
QOR_API qerr jsonwriter_writedictionary(object *writer, struct _dictionary *d);
/* Appends the array as one line of JSON text. 0 on success. */
QOR_API qerr jsonwriter_writeatomarray(object *writer, struct _atomarray *a);
/* The output text handle; the writer keeps it unless detached. */
QOR_API qerr jsonwriter_getoutput(object *writer, handle *out);
/* Non-zero: freeing the writer leaves the output to the caller. */
QOR_API qerr jsonwriter_detachoutput(object *writer, qlong detach);

QOR_END_DECLS

#endif
