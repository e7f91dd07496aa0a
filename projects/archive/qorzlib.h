/*
** projects/archive/qorzlib.h
** The archive object "qorzlib" (made by class name in "nobox"), and the
** operations behind its messages for the code of this folder. Names are
** native absolute paths here; the messages take full path names.
*/
#pragma once

#include "projects/archive/archive_entries.h"

#include "qor/types.h"

#include <string>
#include <vector>

namespace qor::archive {

// The size of the project-file name buffer of "unqorzip".
constexpr size_t kNameBuffer = 2048;

void initclass();

qerr list(const std::string &archive, std::vector<Entry> &entries, std::string &why);
// Unpacks into an existing folder, after checking every entry name; on
// any failure what was written is taken away again. Links are left out,
// their names handed back.
qerr extract(const std::string &archive, const std::string &destination, std::string &why,
             std::vector<std::string> *links_left_out);
// One file entry's bytes: a new sysmem block (a zero byte after them).
qerr data(const std::string &archive, const std::string &name, char **bytes, qlong *size,
          std::string &why);
// The folder, as the archive's one top folder, regular files and folders
// only; the archive is written beside its place and moved there whole.
qerr build(const std::string &folder, const std::string &archive, std::string &why);

} // namespace qor::archive
