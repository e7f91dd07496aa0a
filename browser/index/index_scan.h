/*
** browser/index/index_scan.h
** Reading one folder's own files into `_things` on a connection of the
** caller's (the scanning thread's own): new files added, changed ones
** read again with their `_added` kept, vanished ones deleted, at most
** kBatchRows rows a transaction.
*/
#pragma once

#include <functional>
#include <string>

struct sqlite3;

namespace qor::index {

constexpr int kBatchRows = 500;

struct FolderJob {
    std::string folder;     // native absolute form
    std::string index_path; // `_path`: the index form
    std::string package;    // `_package`, empty for none
    std::string only;       // one file of the folder, or all when empty
};

// Scans the folder; after each committed batch calls `committed` (may be
// empty). False when the database refused a batch.
bool scan_folder(sqlite3 *db, const FolderJob &job, const std::function<void()> &committed);


} // namespace qor::index
