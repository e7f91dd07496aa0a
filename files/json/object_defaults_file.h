/*
** files/json/object_defaults_file.h
** Reading the object defaults file, for the attribute layer's loader.
*/
#pragma once

#include "qor/dictionary.h"

namespace qor {

/* The dictionary of "transform-defaults.json" as the search path finds
   it (the caller keeps it), or null while it cannot be found or read. */
dictionary *object_defaults_read();

} // namespace qor
