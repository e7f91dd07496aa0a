/*
** files/json/json_file.h
** JSON files read whole into a dictionary and written whole from one:
** the one place the file layer, the cache index, the search-path slots
** and the document calls turn dictionaries into files and back.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/sysmem.h"

namespace qor {

/* The whole text of a file, ending in a zero byte, in *text (the caller
   frees it). 0, or the file's error code with *text null. */
qerr json_readtext_file(const char *name, int16_t path, handle *text);

/* The dictionary of a file holding one JSON object (the caller frees
   it), or null when the file cannot be read or holds anything else. */
dictionary *json_readdictionary_file(const char *name, int16_t path);

/* The dictionary's JSON text, the caller's to free; null when it cannot
   be had. */
handle json_dictionarytext(dictionary *d);

/* Writes the dictionary as a JSON file of type "JSON" so that a reader
   sees the old file or the new one, never half of one. 0, or the code of
   the step that failed. */
qerr json_writedictionary_file(dictionary *d, const char *name, int16_t path);

} // namespace qor
