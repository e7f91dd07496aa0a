/*
** files/json/json_file.h
** A JSON file read whole into a dictionary, for the file layer's own
** small files.
*/
#pragma once

#include "qor/dictionary.h"

namespace qor {

/* The dictionary of a file holding one JSON object (the caller frees
   it), or null when the file cannot be read or holds anything else. */
dictionary *json_readdictionary_file(const char *name, int16_t path);

} // namespace qor
