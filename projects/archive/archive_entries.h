/*
** projects/archive/archive_entries.h
** The entry list of a zip archive read from its own bytes, and the check
** that an archive can be unpacked without writing outside its target.
*/
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor::archive {

struct Entry {
    std::string name; // as stored, every byte kept
    uint64_t size = 0; // declared uncompressed size
    bool link = false; // a symbolic link made by a Unix archiver
    bool folder() const { return !name.empty() && name.back() == '/'; }
};

// The central directory of the archive's bytes, in archive order; false
// (with the reason) when it cannot be read.
bool read_entries(const std::vector<uint8_t> &bytes, std::vector<Entry> &out, std::string &why);

// Whether a stored name stays inside the folder it is unpacked into: not
// absolute, no drive or volume prefix, no "\", no ".." component, no zero
// byte.
bool name_is_safe(const std::string &name);

// The first entry name that would escape, or empty when all are safe.
std::string first_unsafe(const std::vector<Entry> &entries);

// The one top folder every entry lies under, or "" for an archive of a
// folder's contents (files at its top level); false for entries spread
// over several top folders with no file beside them.
bool single_top(const std::vector<Entry> &entries, std::string &top);

} // namespace qor::archive
