/*
** files/watch/yaml_document.h
** YAML text and dictionaries, over libyaml: a mapping becomes a
** dictionary, a sequence an atom array, a plain scalar a number when it
** reads as one and a symbol otherwise; and back.
*/
#pragma once

#include "qor/dictionary.h"

#include <string>

namespace qor {

/* The dictionary of a YAML document whose root is a mapping (the caller
   frees it), or null with the reason in `why`. Nesting deeper than 64
   levels, or aliases that would repeat more than a million nodes, are
   refused. */
dictionary *yaml_readdictionary(const char *text, size_t length, std::string &why);

/* The dictionary as a YAML document; false (with the reason) when the
   text cannot be made. */
bool yaml_writedictionary(dictionary *d, std::string &text, std::string &why);

} // namespace qor
