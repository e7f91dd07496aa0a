/*
** browser/collections/collection_internal.h
** What the collection files share: texts of dictionary values and atoms,
** the file name of a collection, and the class registrations.
*/
#pragma once

#include "browser/collections/collections.h"

#include <string>

namespace qor::collections {

// A dictionary value as text, whether stored as a symbol or a text
// object; empty when missing.
std::string text_value(dictionary *d, const char *key);
// An atom as text: symbols, text objects and numbers; empty otherwise.
std::string atom_text(const atom &a);
// "<name>.qorcoll".
std::string file_name(symbol *name);

void register_collection_class();
void register_collectionlist_class();
void register_manager_class();

} // namespace qor::collections

namespace qor::collections {

// A new block of the symbols and a null after them (sysmem_freeptr).
symbol **names_for(const std::vector<symbol *> &names);

} // namespace qor::collections
