/*
** browser/search/search_entry.h
** The search and completion entries that run a typed search against the
** content index and hand back rows as dictionaries, and what they share.
*/
#pragma once

#include "browser/db/sqlite_internal.h"

#include "qor/db.h"
#include "qor/dictionary.h"

#include <string>

extern "C" {

/* Interns the search code's symbols; once, at start-up. */
void unibrowser_search_initclass();
/* This folder's classes, in their order. */
void browser_initclasses();
/* The rows of a result under "sqlresult", one dictionary a row. */
void db_result_to_dictionary(object *result, dictionary *d);

} // extern "C"

namespace qor::search {

// Appends " OR _status IS ?" to the text for each open project, its
// name bound.
void unibrowser_search_addprojectstatus(std::string &text, db::BoundValues &values);

} // namespace qor::search
