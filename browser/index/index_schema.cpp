/*
** browser/index/index_schema.cpp
** The content index's schema. The file is a cache: one that does not
** match is set aside and made again, so there are no migrations.
**
**   _things      one row per known file or built-in class; every column
**                TEXT but _id; dates "YYYY-MM-DD hh:mm:ss", local time
**   _environment _key, _value: 'builddate' (the build's date, which
**                "lastadded:" compares _added with) and 'schema'
*/
#include "browser/index/index_schema.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace qor::index {
namespace {

constexpr const char *kColumns[] = {
    "_id",      "_filename", "_path",  "_kind",  "_type",     "_typedesc", "_status",
    "_name",    "_desc",     "_tags",  "_package", "_icon",   "_text",     "_meta",
    "_aliasof", "_refs",     "_filtertext", "_added", "_created", "_modified",
};

constexpr const char *kCreate =
    "CREATE TABLE _things (_id INTEGER PRIMARY KEY, _filename TEXT, _path TEXT, _kind TEXT,"
    " _type TEXT, _typedesc TEXT, _status TEXT DEFAULT '', _name TEXT, _desc TEXT, _tags TEXT,"
    " _package TEXT, _icon TEXT, _text TEXT, _meta TEXT, _aliasof TEXT, _refs TEXT,"
    " _filtertext TEXT, _added TEXT, _created TEXT, _modified TEXT);"
    "CREATE INDEX _things_filename ON _things (_filename COLLATE NOCASE);"
    "CREATE INDEX _things_path ON _things (_path COLLATE NOCASE);"
    "CREATE INDEX _things_kind ON _things (_kind COLLATE NOCASE);"
    "CREATE INDEX _things_name ON _things (_name COLLATE NOCASE);"
    "CREATE TABLE _environment (_key TEXT PRIMARY KEY, _value TEXT);";

// The build's date from the compiler's "Mmm dd yyyy".
std::string build_date() {
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    char month[4] = "";
    int day = 1, year = 2000;
    std::sscanf(__DATE__, "%3s %d %d", month, &day, &year);
    const char *at = std::strstr(months, month);
    const int m = at ? int(at - months) / 3 + 1 : 1;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d 00:00:00", year, m, day);
    return text;
}

std::string single_text(sqlite3 *db, const char *sql) {
    sqlite3_stmt *stmt = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
        out = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
}

} // namespace

bool is_column(const char *name) {
    if (!name)
        return false;
    for (const char *c : kColumns)
        if (std::strcmp(c, name) == 0)
            return true;
    return false;
}

bool create_schema(sqlite3 *db, std::string &error) {
    char *message = nullptr;
    std::string sql = std::string("BEGIN;") + kCreate;
    sql += "INSERT INTO _environment VALUES ('builddate', '" + build_date() + "');";
    sql += std::string("INSERT INTO _environment VALUES ('schema', '") + kSchemaVersion + "');";
    sql += "COMMIT;";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message ? message : "can't make the index's tables";
    sqlite3_free(message);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool schema_sound(sqlite3 *db) {
    if (single_text(db, "PRAGMA quick_check") != "ok")
        return false;
    return single_text(db, "SELECT _value FROM _environment WHERE _key = 'schema'") ==
               kSchemaVersion &&
           single_text(db, "SELECT count(*) FROM pragma_table_info('_things')") == "20";
}

std::string date_text(long long unix_seconds) {
    // Files of one folder mostly share their times: the last one is kept,
    // a thread's own, so that a scan asks the time zone rules once a time.
    thread_local long long last_seconds = -1;
    thread_local std::string last_text;
    if (unix_seconds == last_seconds)
        return last_text;
    const time_t t = time_t(unix_seconds);
    struct tm parts {};
    localtime_r(&t, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    last_seconds = unix_seconds;
    last_text = text;
    return last_text;
}

} // namespace qor::index
