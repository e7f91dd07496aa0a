/*
** browser/index/index_schema.h
** The content index file: its tables `_things` and `_environment`, the
** NOCASE indexes, and the test that a file found on disk is one.
*/
#pragma once

#include <string>

struct sqlite3;

namespace qor::index {

// The schema's version, kept under 'schema' in `_environment`; a file
// with another is made again.
constexpr const char *kSchemaVersion = "1";

// 1 when the name is a column of `_things`.
bool is_column(const char *name);

// Makes the tables and indexes in an empty file and records 'builddate'
// and 'schema'; false with the engine's message.
bool create_schema(sqlite3 *db, std::string &error);

// True when the file holds this schema and passes SQLite's quick check.
bool schema_sound(sqlite3 *db);

// Local time now, or a file time, as "YYYY-MM-DD hh:mm:ss".
std::string date_text(long long unix_seconds);

} // namespace qor::index
