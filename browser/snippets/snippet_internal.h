/*
** browser/snippets/snippet_internal.h
** What the snippet files share: a folder in the content index's form of
** `_path`, and the file browser's service object.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>
#include <string>

struct _dictionary;

namespace qor::snippets {

// The folder as the index keeps it in `_path`; empty when unknown.
std::string index_path(int16_t folder);
// The object registered or bound under "##velmoray_file##", or null.
object *file_browser();
// Tells the file browser that a snippet patcher was written: a copy of
// its information, with its index id when it has one, as
// "snippet_callback" "snippet_edited".
void snippet_written(object *patcher, struct _dictionary *info);
// Fills the lower folders' slots that snippets serve.
void install_hooks();

} // namespace qor::snippets
