/*
** browser/search/search_collections.h
** The search terms that reach beyond the content index: "collection:"
** (a file list or a stored search, looked for by location), "recent:"
** (the recently opened files and projects), the collection names offered
** while a "collection:" term is typed, and the object of the day. Every
** name they bring is bound, a list of names as one JSON array.
*/
#pragma once

#include "browser/search/search_sql.h"

#include "qor/atom.h"
#include "qor/dictionary.h"

#include <string>

namespace qor::search {

// The condition of a "collection:" term ("name" or "name@location"), its
// values appended in order; a query collection hands its order and
// limit to `outer`. Empty when no place gives a condition.
std::string unibrowser_search_collection_contents_to_string(const std::string &value, QueryBuilder &outer,
                                 db::BoundValues &values);

// " (_filename [NOT ]IN (...)) " over the recent files and projects;
// empty when the list could not be made.
std::string unibrowser_search_recentfiles_to_string(bool recent, db::BoundValues &values);

// The recent files and the recent projects as the file dialogs keep them
// (a count and a new block of atoms the caller frees); a test's lists in
// their place, and null to give them back.
using RecentList = void (*)(qlong *count, atom **atoms);
void set_recent_lists(RecentList files, RecentList projects);

// Collection names matching the word being completed, under "sqlresult".
void complete_collection_names(const std::string &word, dictionary *result);

} // namespace qor::search

extern "C" {

/* The object of the day into the result ("name", "description"): among
   the documented core classes, one with an example snippet, the same for
   the whole local day. The query's answer. */
qerr unibrowser_search_ootd(dictionary *result);

} // extern "C"
