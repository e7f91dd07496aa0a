/*
** browser/db/sqlite_statements.cpp
** Running SQL text on a connection: each statement prepared and stepped in
** turn, the last one's rows kept as texts, and values bound to "?"
** parameters so that no outside text ever becomes part of a statement.
*/
#include "browser/db/sqlite_internal.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>

namespace qor::db {

std::string json_text_array(const std::vector<std::string> &texts) {
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); i++) {
        out += i ? ",\"" : "\"";
        for (unsigned char c : texts[i]) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += char(c);
            } else if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += char(c);
            }
        }
        out += '"';
    }
    return out + "]";
}

namespace {

bool only_space(const char *text) {
    if (!text)
        return true;
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        text++;
    return *text == 0;
}

int bind_all(sqlite3_stmt *stmt, const BoundValues &values) {
    if (sqlite3_bind_parameter_count(stmt) != int(values.size()))
        return SQLITE_RANGE;
    for (size_t i = 0; i < values.size(); i++) {
        const BoundValue &v = values[i];
        const int at = int(i) + 1;
        int rc = SQLITE_OK;
        switch (v.kind) {
        case BoundValue::Text:
            rc = sqlite3_bind_text(stmt, at, v.text.data(), int(v.text.size()), SQLITE_TRANSIENT);
            break;
        case BoundValue::Integer:
            rc = sqlite3_bind_int64(stmt, at, v.number);
            break;
        case BoundValue::Null:
            rc = sqlite3_bind_null(stmt, at);
            break;
        }
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// Steps one prepared statement to its end, its rows into `rows`.
int step_all(sqlite3_stmt *stmt, Rows *rows) {
    const int fields = sqlite3_column_count(stmt);
    if (rows) {
        *rows = Rows();
        for (int f = 0; f < fields; f++) {
            const char *name = sqlite3_column_name(stmt, f);
            rows->names.emplace_back(name ? name : "");
        }
        // Room for the first rows: large answers grow fewer times.
        rows->starts.reserve(size_t(fields) * 256);
        rows->null.reserve(size_t(fields) * 256);
        rows->texts.reserve(size_t(fields) * 256 * 16);
    }
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return SQLITE_OK;
        if (rc != SQLITE_ROW)
            return rc;
        if (!rows)
            continue;
        for (int f = 0; f < fields; f++) {
            const unsigned char *text = sqlite3_column_text(stmt, f);
            const int bytes = sqlite3_column_bytes(stmt, f);
            rows->add(text ? reinterpret_cast<const char *>(text) : "", text ? size_t(bytes) : 0,
                      !text);
        }
    }
}

} // namespace

int run_sql(sqlite3 *db, const char *sql, const BoundValues *values, Rows *rows,
            std::string &error) {
    error.clear();
    if (rows)
        *rows = Rows();
    if (!db || !sql)
        return SQLITE_MISUSE;
    const char *next = sql;
    while (!only_space(next)) {
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        int rc = sqlite3_prepare_v2(db, next, -1, &stmt, &tail);
        if (rc != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return rc;
        }
        if (!stmt) { // a comment or a lone semicolon
            next = tail;
            continue;
        }
        if (values) {
            // Bound values belong to one statement: a second one after it
            // would run with values meant for the first.
            rc = only_space(tail) ? bind_all(stmt, *values) : SQLITE_MISUSE;
            if (rc != SQLITE_OK)
                error = rc == SQLITE_RANGE ? "the values do not fit the statement's parameters"
                                           : "bound values take exactly one statement";
        }
        if (rc == SQLITE_OK) {
            rc = step_all(stmt, rows);
            if (rc != SQLITE_OK)
                error = sqlite3_errmsg(db);
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK)
            return rc;
        next = tail;
    }
    return SQLITE_OK;
}

} // namespace qor::db
