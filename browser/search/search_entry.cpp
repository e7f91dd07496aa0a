/*
** browser/search/search_entry.cpp
** The full search and completion: the statement's head, the conditions of
** the typed text, and the rows turned into dictionaries. Open projects'
** names and the completed word are bound like every other user value.
*/
#include "browser/search/search_text.h"
#include "browser/search/search_entry.h"
#include "browser/search/search_collections.h"
#include "browser/search/search_normalize.h"
#include "browser/search/search_sql.h"
#include "browser/search/search_tokens.h"

#include "browser/index/qordb.h"
#include "browser/categories/audio_owner.h"
#include "browser/categories/objects_owner.h"
#include "browser/categories/operator_owners.h"
#include "browser/categories/video_owner.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

namespace qor::search {
namespace {

using db::BoundValue;

// Runs a typed search or a completion against the content index and hands the rows back as
// dictionaries under "sqlresult". The text becomes tokens, a QueryBuilder turns the tokens into
// SQL conditions, and the statement runs with its values bound by position. A value must therefore
// be appended in the same order as its placeholder is written: project statuses first, then the
// terms. The full search normalises its tokens before parsing them, since normalising regroups the
// very list the builder reads.
constexpr const char *kFullHead =
    "SELECT DISTINCT _filename, _kind, _type, _typedesc, _added, _created, _modified, _tags,"
    " _path, _name, _desc, _package, _icon FROM _things WHERE (_filename IS NOT NULL AND"
    " (_status IS ''";
// The head ends inside two open parentheses, so that project statuses can be added as further OR
// alternatives. This text closes both and ends in AND, so a condition has to follow it.
constexpr const char *kAfterStatus = ") AND _kind NOT IN ('folder', 'application')) AND ";

std::string trim(const std::string &text) {
    size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])))
        a++;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])))
        b--;
    return text.substr(a, b - a);
}

using qor::search::text::lower;
using qor::search::text::unquote;

// Empty pieces are dropped: "a,,b" gives "a" and "b", and an empty text gives an empty list. The
// last piece ends at the text's size, which moves `at` past the end and stops the loop.
std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= text.size()) {
        size_t next = text.find(separator, at);
        if (next == std::string::npos)
            next = text.size();
        if (next > at)
            parts.push_back(text.substr(at, next - at));
        at = next + 1;
    }
    return parts;
}

dictionary *elements_dictionary(const Elements &elements) {
    dictionary *d = dictionary_new();
    for (const auto &[key, values] : elements) {
        std::vector<atom> atoms(values.size());
        for (size_t i = 0; i < values.size(); i++)
            atom_setsym(&atoms[i], gensym(values[i].c_str()));
        dictionary_appendatoms(d, gensym(key.c_str()), qlong(atoms.size()), atoms.data());
    }
    return d;
}

// A context part as the search text holds it: a value with a space in
// double quotes.
std::string context_part(const std::string &part) {
    if (part.find(' ') == std::string::npos)
        return part;
    // The quotes go after the first colon, so that the key stays outside them: tag:drum loop
    // becomes tag:"drum loop". Without a colon the whole part is quoted.
    const size_t colon = part.find(':');
    const size_t at = colon == std::string::npos ? 0 : colon + 1;
    // A value already quoted or opened as a group keeps its form; a second pair of quotes would
    // change how it is read.
    if (at < part.size() && (part[at] == '"' || part[at] == '('))
        return part;
    return part.substr(0, at) + "\"" + part.substr(at) + "\"";
}

// The word has to be in lower case already, as only the piece is lowered here. It matches at the
// start of the piece or after a space: "Drum Loop" matches "lo" but not "oop".
bool matches(const std::string &piece, const std::string &word) {
    const std::string p = lower(trim(piece));
    return p.compare(0, word.size(), word) == 0 || p.find(" " + word) != std::string::npos;
}

} // namespace

void unibrowser_search_addprojectstatus(std::string &text, db::BoundValues &values) {
    auto *open = reinterpret_cast<linklist *>(gensym("##currently_open_projects##")->thing);
    // The symbol carries no list until something is stored on it, hence the test of `open` on each
    // turn.
    for (qlong i = 0; open && i < linklist_getsize(open); i++) {
        auto *project = static_cast<object *>(linklist_getindex(open, i));
        symbol *name = project ? object_attr_getsym(project, gensym("name")) : nullptr;
        // A project without a name is passed over before anything is written, so that placeholders
        // and values stay equal in number.
        if (!name || !name->name[0])
            continue;
        text += " OR _status IS ?";
        values.push_back(BoundValue::of("project:" + std::string(name->name)));
    }
}

} // namespace qor::search

using namespace qor::search;

extern "C" {

void unibrowser_search_initclass() {
    for (const char *name : {"searchterm_token", "sqlresult", "tags", "other", "filelist",
                             "getcontents", "optimized", "elements", "getnames", "snippetinfo",
                             "file", "docs", "unibrowser", "yezsnippet"})
        gensym(name);
}

void browser_initclasses() {
    unibrowser_search_initclass();
    qor::owners::objects_categoryowner_initclass();
    qor::owners::audio_categoryowner_initclass();
    qor::owners::video_categoryowner_initclass();
    qor::owners::yezop_categoryowner_initclass();
}

// Each row becomes a dictionary keyed by column name, with a NULL field stored as an empty string.
// Until the array is complete the rows belong to this function; afterwards the array owns them.
void db_result_to_dictionary(object *result, dictionary *d) {
    if (!d)
        return;
    // The keys once, not once a row.
    const qlong fields = db_result_numfields(result);
    // A negative count would turn into a huge size when cast, so it is raised to zero first.
    std::vector<symbol *> keys(size_t(std::max<qlong>(fields, 0)));
    for (qlong j = 0; j < fields; j++)
        keys[size_t(j)] = gensym(db_result_fieldname(result, j));
    // The rows are gathered first and handed to the array at once: the
    // array grows by exactly what is appended, so appending row by row
    // moved the whole array again and again for a large answer.
    std::vector<atom> rows;
    rows.reserve(size_t(std::max<qlong>(db_result_numrecords(result), 0)));
    db_result_reset(result);
    while (char **record = db_result_nextrecord(result)) {
        dictionary *row = dictionary_new_hashsize(fields + 1);
        if (!row)
            continue;
        // The string made directly: by class name, each of the 130,000
        // fields of a large answer was a class lookup and a message.
        for (qlong j = 0; j < fields; j++) {
            atom text;
            atom_setobj(&text, string_new(record[j] ? record[j] : ""));
            // The row takes the string over when the append succeeds. When it fails nobody else
            // holds the string, so it is freed here.
            if (text.a_w.w_obj && dictionary_appendatom(row, keys[size_t(j)], &text) != QERR_NONE)
                object_free(text.a_w.w_obj);
        }
        atom a;
        atom_setobj(&a, row);
        rows.push_back(a);
    }
    // Reading has moved the result to its end; it is rewound so that a caller can go through the
    // records again.
    db_result_reset(result);
    atomarray *array = atomarray_new(qlong(rows.size()), rows.data());
    // An array that is missing or shorter than the rows handed to it cannot own them all. The rows
    // are then freed here one by one, and an array that does exist is emptied and stored as an
    // empty answer.
    if (!array || qlong(rows.size()) != array->a_count) {
        for (const atom &a : rows)
            object_free(a.a_w.w_obj);
        if (!array)
            return;
        // This comes before the owning flag is set, so the rows just freed are not freed again
        // through the array.
        atomarray_clear(array);
    }
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    dictionary_appendatomarray(d, gensym("sqlresult"), reinterpret_cast<object *>(array));
}

qerr unibrowser_search_dosearch(const char *text, dictionary *result) {
    if (!result)
        return QERR_GENERIC;
    TokenList tokens = unibrowser_search_searchstring_to_tokenlist(text);
    if (tokens.empty())
        return QERR_GENERIC;
    Elements elements;
    // Kept apart from the tokens: this text decides below whether documentation is left out, and
    // it goes back to the caller as "optimized".
    const std::string normal = normalized(tokens, elements);
    QueryBuilder b(tokens, false);
    b.head = kFullHead;
    // The statuses stand in the head, ahead of the terms' conditions, so their values have to
    // enter the list before the parse adds its own.
    unibrowser_search_addprojectstatus(b.head, b.values);
    b.head += kAfterStatus;
    // Documentation pages are left out of a plain search such as "reverb". A search like
    // "kind:reffile" names its kinds itself, and collections and recent additions may hold such
    // pages, so the filter is not written for them.
    if (normal.find("kind:") == std::string::npos &&
        normal.find("collection:") == std::string::npos &&
        normal.find("lastadded:") == std::string::npos)
        b.head += " (_kind NOT IN ('reffile', 'tutorial', 'vignette')) AND ";
    // Without a condition the statement would end in a bare AND, so a search whose terms give none
    // is refused.
    if (unibrowser_search_parse(b) != 0)
        return QERR_GENERIC;
    object *rows = nullptr;
    if (qor::index::query_bound(&rows, b.querystring().c_str(), b.values) != QERR_NONE || !rows)
        return QERR_GENERIC;
    db_result_to_dictionary(rows, result);
    object_free(rows);
    dictionary_appendstring(result, gensym("optimized"), normal.c_str());
    dictionary_appenddictionary(result, gensym("elements"),
                                reinterpret_cast<object *>(elements_dictionary(elements)));
    return QERR_NONE;
}

// The text is a comma-separated list whose last piece is the word being completed; the pieces
// before it narrow the answer. Mode 0 answers with files, mode 1 with single tags and mode 2 with
// collection names.
qerr unibrowser_search_autocomplete_dosearch(qlong mode, const char *text, dictionary *result) {
    if (!text || !text[0] || !result)
        return QERR_GENERIC;
    std::vector<std::string> parts = split(text, ',');
    if (parts.empty())
        return QERR_GENERIC;
    const std::string word = lower(trim(parts.back()));
    parts.pop_back();
    // Context parts are escaped once, where the whole text is translated.
    std::string context;
    for (size_t i = 0; i < parts.size(); i++)
        context += (i ? " " : "") + context_part(parts[i]);
    // The word is part of the context too: "kind:audio,lo" gives the search "kind:audio lo", so
    // the rows must also meet the ordinary search conditions for "lo".
    context += " " + word;
    if (mode == 2) {
        complete_collection_names(word, result);
        return 1;
    }
    if (mode != 0 && mode != 1)
        return QERR_GENERIC;
    // The context keeps the word as typed, quotes included, for the tokeniser; the LIKE patterns
    // need it without them.
    const std::string plain = unquote(word);
    const std::string w = escape_forlike(plain);
    TokenList tokens = unibrowser_search_searchstring_to_tokenlist(context.c_str());
    if (tokens.empty())
        return QERR_GENERIC;
    QueryBuilder ctx(tokens, false);
    // A context that gives no condition is no error here: the completion then runs on the word
    // alone.
    const bool has_context = unibrowser_search_parse(ctx) == 0;
    qor::db::BoundValues values;
    std::string sql;
    // Placeholder and value are added in the same step, so calls to this must follow the order of
    // the statement's text.
    auto alternatives = [&](const char *column, std::initializer_list<const char *> prefixes) {
        std::string out;
        for (const char *p : prefixes) {
            out += std::string(out.empty() ? "" : " OR ") + column + " LIKE ? ESCAPE '\\'";
            values.push_back(BoundValue::of(std::string(p) + w + "%"));
        }
        return "(" + out + ")";
    };
    if (mode == 1) {
        sql = "SELECT DISTINCT _tags FROM _things WHERE " + alternatives("_tags", {"", "% ", "%,"});
    } else {
        // In the order of their values: the statuses, then the names.
        sql = "SELECT _filename, _desc, _kind FROM _things WHERE (_filename IS NOT NULL AND"
              " (_status IS ''";
        unibrowser_search_addprojectstatus(sql, values);
        sql += ") AND _kind NOT IN ('folder', 'application')) AND ";
        sql += alternatives("_filename", {"", "%", "% ", "%-", "%.", "%\\_"});
    }
    if (has_context) {
        // The context is written last and its values are appended last. The parentheses keep an OR
        // inside it from widening the rest of the statement.
        sql += " AND (" + ctx.querystring() + ")";
        values.insert(values.end(), ctx.values.begin(), ctx.values.end());
    }
    object *rows = nullptr;
    if (qor::index::query_bound(&rows, sql.c_str(), values) != QERR_NONE || !rows)
        return QERR_GENERIC;
    if (mode == 0) {
        db_result_to_dictionary(rows, result);
    } else {
        std::set<std::string> seen;
        std::vector<atom> tags;
        while (char **record = db_result_nextrecord(rows)) {
            if (!record[0])
                continue;
            // A row brings the whole tag list of a file, so the pieces are tested again: for "lo",
            // the row "Drum Loop,bass" gives "Drum Loop" alone. The set keeps the first of equal
            // pieces, so a tag shared by many files is offered once.
            for (const std::string &piece : split(record[0], ','))
                if (matches(piece, lower(plain)) && seen.insert(piece).second) {
                    atom a;
                    atom_setsym(&a, gensym(piece.c_str()));
                    tags.push_back(a);
                }
        }
        dictionary_appendatoms(result, gensym("sqlresult"), qlong(tags.size()), tags.data());
    }
    object_free(rows);
    return QERR_NONE;
}

} // extern "C"
