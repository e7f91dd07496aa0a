/*
** browser/index/file_kinds.h
** The kind, file type and type description the content index gives a
** file by its suffix: a fixed table, so that the scanning thread needs
** none of the main thread's format tables.
*/
#pragma once

#include <string>

namespace qor::index {

struct FileKind {
    const char *kind;     // one of the index's kinds
    const char *type;     // four characters, or null
    const char *typedesc; // readable, never null
};

// The kind of a file name; null when the index keeps no such file.
const FileKind *file_kind(const std::string &filename);

// The name without its suffix (".qorref.xml" counts as one suffix).
std::string name_without_suffix(const std::string &filename);

} // namespace qor::index
