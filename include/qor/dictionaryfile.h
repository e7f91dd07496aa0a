/*
** qor/dictionaryfile.h
** Dictionaries read from and written to files: as JSON text, and as YAML
** through the outside "yaml" class when one is there.
*/
#ifndef QOR_DICTIONARYFILE_H
#define QOR_DICTIONARYFILE_H

#include "qor/dictionary.h"

QOR_BEGIN_DECLS

/* Reads a JSON file into a new dictionary (*d, the caller's to free;
   cleared first). 0; -1 for a null d, without a JSON reader or when the
   text is not a JSON object; the file's error code when it cannot be
   opened or read; the reader's code, with its message in the system log,
   for text that is not JSON. */
QOR_API qerr dictionary_read(const char *name, int16_t path, dictionary **d);

/* Writes the dictionary as JSON text to a file of type "JSON", made or
   emptied. 0, or the error of the step that failed (posted). */
QOR_API qerr dictionary_write(dictionary *d, const char *name, int16_t path);

/* The same in YAML, through the methods "dictionary_yamlread" and
   "dictionary_yamlwrite" of the "yaml" class; -1 when that class or one of
   them is missing. */
QOR_API qerr dictionary_read_yaml(const char *name, int16_t path, dictionary **d);
QOR_API qerr dictionary_write_yaml(dictionary *d, const char *name, int16_t path);

QOR_END_DECLS

#endif
