/*
** browser/db/sqlite_internal.h
** What the database classes share: the rows a query answers, the values
** bound to a statement's parameters, and the one routine that runs SQL.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace qor::db {

// The rows of one statement as texts, row after row; a null field keeps an
// empty text and its mark in `null`. The texts lie end to end in one
// buffer, each ended by a NUL: a large answer is a few allocations, not
// one a field, and is freed as fast.
struct Rows {
    std::vector<std::string> names;
    std::string texts;
    std::vector<size_t> starts; // where each field's text begins in `texts`
    std::vector<uint8_t> null;

    size_t fields() const { return names.size(); }
    size_t count() const { return names.empty() ? 0 : starts.size() / names.size(); }
    void add(const char *text, size_t bytes, bool is_null) {
        starts.push_back(texts.size());
        texts.append(text, bytes);
        texts.push_back('\0');
        null.push_back(is_null ? 1 : 0);
    }
    char *text(size_t field) { return texts.data() + starts[field]; }
};

// A value for one "?" of a statement: text, a whole number or SQL NULL.
struct BoundValue {
    enum Kind { Text, Integer, Null } kind = Null;
    std::string text;
    int64_t number = 0;

    static BoundValue of(std::string t) { return {Text, std::move(t), 0}; }
    static BoundValue of(int64_t n) { return {Integer, {}, n}; }
};
using BoundValues = std::vector<BoundValue>;

// The texts as one JSON array, a single value bound for a list of names
// ("... IN (SELECT value FROM json_each(?))").
std::string json_text_array(const std::vector<std::string> &texts);

// Runs the text's statements in turn, keeping the rows of the last one in
// `rows` (when not null). With values, the text must be one statement
// whose parameters they fill, in order and exactly. 0 or SQLite's code,
// with the engine's message in `error`.
int run_sql(sqlite3 *db, const char *sql, const BoundValues *values, Rows *rows,
            std::string &error);

// A new "sqlite_result" holding the rows; null when the class is missing.
object *result_new(Rows &&rows);

// The classes "sqlite", "sqlite_view" and "sqlite_result", registered once
// in "nobox".
void sqlite_initclasses();
void sqlite_result_initclass();

// The statement of an "sqlite" object with bound values ("execbound"): 0
// or SQLite's code; the rows go to *result when it is not null.
qerr execbound(object *db, const char *sql, const BoundValues &values, object **result);

} // namespace qor::db
