/*
** browser/snippets/snippet_internal.h
** What the snippet files share: a folder in the content index's form of
** `_path`, and the file browser's service object.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>
#include <string>

namespace qor::snippets {

// The folder as the index keeps it in `_path`; empty when unknown.
std::string index_path(int16_t folder);
// The object registered or bound under "##velmoray_file##", or null.
object *file_browser();

} // namespace qor::snippets
