/*
** browser/search/search_normalize.h
** The optimiser: kind and package terms regrouped, the search written back
** as a normalised text, and the searched values collected by key.
*/
#pragma once

#include "browser/search/search_tokens.h"

#include <string>
#include <utility>
#include <vector>

namespace qor::search {

// Key -> values in the order met; an entry that takes a value moves to
// the end.
using Elements = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Moves the terms of one key into one group of that key.
void unibrowser_search_do_optimize(TokenList &list, const std::string &key);

// Regroups "kind" and "package", then writes the text (with a final
// space) and collects the elements; `group_key` for a group's children.
void unibrowser_search_optimize(TokenList &list, std::string &text, Elements &elements,
                                const std::string *group_key = nullptr);

// The whole search: tokens optimised, the text without its final space.
std::string normalized(TokenList &list, Elements &elements);

} // namespace qor::search
