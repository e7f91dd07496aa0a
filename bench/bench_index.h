#pragma once

// A content index of fixture rows for the search benchmarks: the program's
// index opened in a folder, its rows inserted in one transaction by a
// statement of the benchmark's own with each row's values bound by it.
#include "browser/index/content_index.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

namespace qor::bench {

// Opens the index in folder/contentindex.db and inserts `rows` rows with
// the statement, `bind` given the statement and the row's number; true
// when all of it went in.
inline bool fill_index(const std::string &folder, int rows, const char *insert_sql,
                       const std::function<void(sqlite3_stmt *, int)> &bind) {
    qor::index::close();
    if (!qor::index::open(folder + "/contentindex.db"))
        return false;
    sqlite3 *db = nullptr;
    sqlite3_open((folder + "/contentindex.db").c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, insert_sql, -1, &insert, nullptr);
    for (int i = 0; insert && i < rows; i++) {
        bind(insert, i);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const bool ok = insert && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The index closed and its folder removed.
inline void drop_index(const std::string &folder) {
    qor::index::close();
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
}

} // namespace qor::bench
