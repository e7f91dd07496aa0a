/*
** browser/index/content_index.h
** The keeper of the content index: the file "contentindex.db" in the
** cache folder, the main thread's connections to it, and the folders
** read on a background task with a connection of its own.
*/
#pragma once

#include "browser/db/sqlite_internal.h"

#include <string>

namespace qor::index {

// Opens the index at that file (the cache folder's when empty), setting
// aside and making again a file that does not open, has another schema or
// fails the quick check. False when no index could be had.
bool open(const std::string &file = std::string());
// Waits for the scan, closes the connections and, when asked to drop on
// quit, deletes the file.
void close();
bool is_open();

// The object background scans run as: join it to wait for them.
void *scan_owner();

// The main connection (bound statements of this subsystem) and the
// read-only one (text of outside callers); null without an index.
object *main_db();
object *reader_db();

// Queues a folder (native form) for reading, or only one file of it;
// false without an index.
bool add_folder(const std::string &folder, const std::string &index_path,
                const std::string &package, const std::string &only = std::string());
// Percent of the queued folders read, -1 when idle.
long progress();
// Notifications of committed batches ("update" to the listener).
void set_notifications(bool on);
object *listener();
void set_drop_on_quit();
const std::string &path();

} // namespace qor::index
