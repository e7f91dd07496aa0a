/*
** browser/search/search_snippets.cpp
** Snippets found through the content index, each answered with its own
** "snippetinfo" read from its file plus "id", "readonly" and "yezsnippet",
** and the object of the day: a class with a reference page among the core
** packages' documentation and an example snippet, drawn by a generator
** of its own seeded with the local date, so that one day keeps one object
** and the program's own random numbers are left alone.
*/
#include "browser/search/search_collections.h"
#include "browser/search/search_sql.h"

#include "browser/calendar/calendar.h"
#include "browser/index/qordb.h"
#include "browser/snippets/snippet_internal.h"
#include "browser/snippets/snippets.h"

#include "qor/db.h"
#include "qor/dictionaryfile.h"
#include "qor/locatefile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qor::search {
namespace {

using db::BoundValue;

// Looks snippets up in the content index and fills in their details from the files themselves. The
// index gives name, path, id and meta; the "snippetinfo" is read from disk, and a row whose file
// gives none is left out. The search by id or text and the lookup of a single file share the same
// reading and marking steps. The object of the day uses the index as well, but draws one class
// from the rows instead of listing them.
constexpr std::initializer_list<const char *> kNameStarts = {"", "% ", "%.", "%-", "%\\_"};
// References are matched behind a colon, the separator that the exact search also expects around a
// name.
constexpr std::initializer_list<const char *> kRefStarts = {"%:", "%.", "%-", "%\\_"};

// The nine alternatives on one word, its escaped text bound to each.
std::string alternatives(const std::string &word, db::BoundValues &values) {
    const std::string w = escape_forlike(word);
    std::string out;
    auto add = [&](const char *column, const char *prefix) {
        out += std::string(out.empty() ? "(" : " OR ") + column + " LIKE ? ESCAPE '\\'";
        values.push_back(BoundValue::of(std::string(prefix) + w + "%"));
    };
    for (const char *p : kNameStarts)
        add("_name", p);
    for (const char *p : kRefStarts)
        add("_refs", p);
    // The closing parenthesis makes the alternatives one condition, which callers can join to
    // others with OR.
    return out + ") ";
}

// The index's `_meta` says so with its JSON member "type" : "yez...".
bool yez_meta(const char *meta) { return meta && std::strstr(meta, "\"type\" : \"yez"); }

// The file's "snippetinfo", a new copy, or null.
dictionary *read_info(const char *name, int16_t folder) {
    dictionary *file = nullptr;
    if (dictionary_read(name, folder, &file) != QERR_NONE || !file)
        return nullptr;
    dictionary *info = nullptr;
    object *patcher = nullptr, *found = nullptr;
    // The info lies two levels down, under "patcher" and then "snippetinfo"; a file lacking either
    // gives null.
    if (dictionary_getdictionary(file, gensym("patcher"), &patcher) == QERR_NONE && patcher &&
        dictionary_getdictionary(reinterpret_cast<dictionary *>(patcher), gensym("snippetinfo"),
                                 &found) == QERR_NONE &&
        found)
        info = dictionary_clone(reinterpret_cast<dictionary *>(found));
    // The dictionary found belongs to the file's, so it had to be cloned before this frees the
    // whole tree.
    object_free(file);
    return info;
}

void add_marks(dictionary *info, int16_t folder, qlong id, const char *meta) {
    // A mark is written when it holds and left out otherwise, so a missing "readonly" or
    // "yezsnippet" means no.
    if (snippet_pathisreadonly(folder))
        dictionary_appendlong(info, gensym("readonly"), 1);
    dictionary_appendlong(info, gensym("id"), id);
    if (yez_meta(meta))
        dictionary_appendlong(info, gensym("yezsnippet"), 1);
}

std::string ootd_query(db::BoundValues &values) {
    std::string q =
        "SELECT _name, _desc FROM _things WHERE _status IS '' AND _kind IS 'object' AND"
        " _aliasof IS NULL AND _name IN (SELECT _name from _things WHERE _kind IS 'reffile' AND"
        " _status IS '' AND _package in ('Qor', 'Zdp', 'Plivet', 'Qor for Rira') AND"
        " (_path LIKE 'Q52:/docs%'";
    // The repository is a second place for reference pages. When its name is null or empty, clause
    // and value are both left out.
    if (symbol *repos = qordb_q52repos(); repos && repos->name[0]) {
        q += " OR _path LIKE ? ESCAPE '\\'";
        values.push_back(BoundValue::of(escape_forlike(repos->name) + "/docs/refpages%"));
    }
    return q + "))";
}

} // namespace
} // namespace qor::search

using namespace qor::search;

extern "C" {

// A nonzero id decides alone and the text is ignored. Without an id, empty text is refused,
// because it would match every snippet.
qerr unibrowser_search_snippets_dosearch(qlong id, const char *text, dictionary *result,
                                         qlong exact) {
    if (!result)
        return QERR_GENERIC;
    std::string sql = "SELECT _filename, _path, _id, _meta FROM _things WHERE _kind IS"
                      " 'snippetfile' AND _status IS '' AND (";
    qor::db::BoundValues values;
    if (id != 0) {
        sql += "_id IS ?";
        values.push_back(BoundValue::of(int64_t(id)));
    } else {
        if (!text || !text[0])
            return QERR_GENERIC;
        const std::string whole = text;
        if (exact) {
            sql += "(_name IS ? OR _refs LIKE ? ESCAPE '\\') ";
            values.push_back(BoundValue::of(whole));
            // The colons on both sides demand a whole reference: "foo" becomes "%:foo:%", which
            // does not match "foobar". The value is escaped for LIKE here, while the comparison
            // with IS above takes it as typed.
            values.push_back(BoundValue::of("%:" + escape_forlike(whole) + ":%"));
        } else {
            sql += alternatives(whole, values);
            // A text of several words finds the phrase or any of its words. For "low pass" that
            // makes three sets of nine alternatives, so 27 values.
            if (whole.find(' ') != std::string::npos) {
                size_t at = 0;
                while (at <= whole.size()) {
                    size_t next = whole.find(' ', at);
                    if (next == std::string::npos)
                        next = whole.size();
                    // Repeated spaces must not give an empty word, whose pattern "%" would match
                    // any name.
                    if (next > at)
                        sql += " OR " + alternatives(whole.substr(at, next - at), values);
                    at = next + 1;
                }
            }
        }
    }
    // Closes the parenthesis opened in the head, so that the kind and status tests apply to every
    // alternative.
    sql += ")";
    object *rows = nullptr;
    if (qor::index::query_bound(&rows, sql.c_str(), values) != QERR_NONE || !rows)
        return QERR_GENERIC;
    bool stored = false;
    while (char **row = db_result_nextrecord(rows)) {
        int16_t folder = 0;
        if (!row[0] || !row[0][0] || !row[1] ||
            path_frompathname(row[1], &folder, nullptr) != QERR_NONE || !folder)
            continue;
        dictionary *info = read_info(row[0], folder);
        if (!info)
            continue;
        add_marks(info, folder, row[2] ? std::strtoll(row[2], nullptr, 10) : 0, row[3]);
        // The result holds the info from here on, under the file's name, so it is not freed in
        // this loop.
        dictionary_appenddictionary(result, gensym(row[0]), reinterpret_cast<object *>(info));
        stored = true;
    }
    object_free(rows);
    // An answer without a single readable snippet counts as a failure, even though the query
    // itself ran.
    return stored ? QERR_NONE : QERR_GENERIC;
}

dictionary *unibrowser_search_getsnippetdictionary(const char *filename) {
    if (!filename || !filename[0])
        return nullptr;
    char name[PATH_CHARS_MAX];
    std::strncpy(name, filename, sizeof name - 1);
    // strncpy writes no terminator when the name fills the buffer, so the last byte is set by hand
    // and a longer name is cut.
    name[sizeof name - 1] = 0;
    int16_t folder = 0;
    uint32_t type = 0;
    if (locatefile_extended(name, &folder, &type, nullptr, 0) != QERR_NONE)
        return nullptr;
    dictionary *info = read_info(name, folder);
    if (!info)
        return nullptr;
    object *rows = nullptr;
    // The file has to be in the index as well as on disk: name and folder together pick the row
    // that gives its id.
    const qerr err = qor::index::query_bound(
        &rows,
        "SELECT DISTINCT _id, _meta FROM _things WHERE _status IS '' AND _kind IS 'snippetfile'"
        " AND _filename IS ? AND _path IS ?",
        {BoundValue::of(std::string(name)), BoundValue::of(qor::snippets::index_path(folder))});
    char **row = err == QERR_NONE && rows ? db_result_nextrecord(rows) : nullptr;
    if (!row || !row[0]) {
        if (rows)
            object_free(rows);
        object_free(info);
        return nullptr;
    }
    add_marks(info, folder, std::strtoll(row[0], nullptr, 10), row[1]);
    // The row's strings belong to the result, so it is freed after the marks have been taken from
    // them.
    object_free(rows);
    return info;
}

qerr unibrowser_search_ootd(dictionary *result) {
    qor::db::BoundValues values;
    object *rows = nullptr;
    const qerr err = qor::index::query_bound(&rows, ootd_query(values).c_str(), values);
    if (err != QERR_NONE || !rows)
        return err != QERR_NONE ? err : QERR_GENERIC;
    const qlong count = db_result_numrecords(rows);
    if (count > 0 && result) {
        // Local days since 1904: one seed, one object, for a whole day.
        std::mt19937_64 draw(uint64_t(qor::calendar::now() / 86400));
        std::set<qlong> tried;
        // Indexes already drawn are remembered, so the loop ends once every row has been tried,
        // even when no class has a snippet. A repeated index costs one more draw and nothing else.
        while (qlong(tried.size()) < count) {
            const qlong at = qlong(draw() % uint64_t(count));
            if (!tried.insert(at).second)
                continue;
            const char *name = db_result_string(rows, at, 0);
            if (!name || !snippet_exists_forobjectname(name))
                continue;
            const char *desc = db_result_string(rows, at, 1);
            dictionary_appendsym(result, gensym("name"), gensym(name));
            dictionary_appendstring(result, gensym("description"), desc ? desc : "");
            break;
        }
    }
    object_free(rows);
    // When there are no rows, or none has a snippet, nothing is added and the answer is still
    // QERR_NONE.
    return err;
}

} // extern "C"
