/*
** browser/search/search_sql.h
** The query builder: a term tree written as conditions over `_things`
** whose every value from the user is a bound "?"; only fixed texts and
** column names are written into the statement.
*/
#pragma once

#include "browser/db/sqlite_internal.h"
#include "browser/search/search_tokens.h"

#include <string>

namespace qor::search {

struct QueryBuilder {
    const TokenList *terms = nullptr;
    std::string head;
    std::string body;
    db::BoundValues values; // in the order of their "?" in head and body
    std::string order;
    bool include_builtin = false;
    long limit = 0;

    QueryBuilder(const TokenList &list, bool builtin) : terms(&list), include_builtin(builtin) {}

    // head, body, then ORDER BY and LIMIT when set.
    std::string querystring() const;
    // Hands the order, the limit and the built-in flag up to the parent.
    void passto(QueryBuilder &parent);
};

// Writes the body; 0 when a condition was written, else -1. With the
// built-in flag 0 the built-in content condition is appended.
int unibrowser_search_parse(QueryBuilder &b, const std::string *group_key = nullptr);
// The same without the built-in content condition.
int unibrowser_search_parse_do(QueryBuilder &b, const std::string *group_key = nullptr);

// The condition that leaves built-in content out, made once per run, and
// its values.
const char *unibrowser_search_factory_query(const db::BoundValues **values = nullptr);

// Backslash before "_", "%" and "\" (the escape character of every LIKE).
std::string escape_forlike(const std::string &value);

// "%04d-%02d-%02d" from "y-m-d" or "y/m/d"; false when it is no date.
bool unibrowser_search_fixdate(const std::string &value, std::string &date);

} // namespace qor::search
