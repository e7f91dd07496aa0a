/*
** objects/dictionary/dictobj_registry.h
** The registry of named dictionaries as the editing controller asks it:
** a retaining look-up by name and its release.
*/
#pragma once

#include "qor/dictionary.h"

namespace qor {

dictionary *named_dictionary_retain(symbol *name);
void named_dictionary_release(dictionary *d);

} // namespace qor
