/*
** browser/index/qordb.cpp
** The content index's C edge: arguments checked here, then handed to the
** keeper. Every value that comes from outside (paths, names, search
** values) is bound to a "?" of a fixed statement; column names are taken
** only when they are the schema's.
*/
#include "browser/index/qordb.h"
#include "browser/index/content_index.h"
#include "browser/index/index_scan.h"
#include "browser/index/index_schema.h"

#include "browser/browser_hooks.h"
#include "browser/db/db_api.h"

#include "windows/menus/jmenu_enumerate_path.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/fileformat.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace qor {
// Turns outside path names, file notices and search dictionaries into statements on `_things` or
// into folder jobs for the scan. Paths pass through split() or folder_of() to reach native form,
// then through index_form() to become the `_path` text that rows are stored and looked up under,
// so both sides must use the same conversion. Additions go to add_folder(), while removals and
// lookups run at once through query_bound() on the main connection; raw queries use the reader
// connection instead. Searches are built up in one Search, whose values must stay in the order of
// the "?" marks in its text. The hook table here is one zeroed instance for the whole program, so
// an unset hook is null and package_of() tests for that.
BrowserHooks &browser_hooks() {
    static BrowserHooks hooks{};
    return hooks;
}
} // namespace qor

namespace {

using qor::db::BoundValue;
using qor::db::BoundValues;

// Gives the text that `_path` is compared with. Rows match only when the same folder always yields
// the same form, so a lookup must go through here and never use the native path directly.
std::string index_form(const std::string &name) {
    char form[PATH_CHARS_MAX];
    qordb_pathname_conform(name.c_str(), form);
    return form;
}

// Folder and file name of a full path in any form the path layer reads,
// the folder in native form.
bool split(const char *full, std::string &folder, std::string &filename) {
    // A name that is null, empty or refused by the path layer leaves both outputs untouched and
    // gives false.
    if (!full || !full[0])
        return false;
    char native[PATH_CHARS_MAX];
    if (path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_ROOT) != QERR_NONE)
        return false;
    std::string path = native;
    // Trailing slashes are dropped so that "/a/b/" splits into folder "/a" and name "b". The size
    // test keeps a lone "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    // With "/" the slash is at 0 and nothing follows it, so the root itself has no file name and
    // is refused.
    if (slash == std::string::npos || slash + 1 >= path.size())
        return false;
    // For "/a.txt" the slash is at 0 and substr(0, 0) would give an empty folder, so the root is
    // written out.
    folder = slash == 0 ? "/" : path.substr(0, slash);
    filename = path.substr(slash + 1);
    return true;
}

// A file type as the index writes it: its four characters, first the
// highest byte.
std::string type_text(uint32_t type) {
    // The shifts run 24, 16, 8, 0: 0x54455854 becomes "TEXT". The result has four characters
    // whatever the value, zero bytes included.
    std::string text(4, ' ');
    for (int i = 0; i < 4; i++)
        text[size_t(i)] = char((type >> (24 - 8 * i)) & 0xff);
    return text;
}

// The index's type text as a file type, blanks added to the right.
uint32_t type_code(const char *text) {
    // The reverse of type_text(): "abc" is read as 'a', 'b', 'c' and a blank, 0x61626320. Null, as
    // for a row without a type, gives four blanks, 0x20202020. Text past the fourth character is
    // ignored.
    uint32_t code = 0;
    for (int i = 0; i < 4; i++) {
        const unsigned char c = text && std::strlen(text) > size_t(i) ? text[i] : ' ';
        code = (code << 8) | c;
    }
    return code;
}

// The types as one JSON array of texts, for json_each.
std::string type_list_json(const uint32_t *types, int16_t count) {
    // One bound value carries a list of whatever length, so the statement needs a single "?" for
    // it. Two types give ["TEXT","JSON"], and a count of 0 gives [], which matches no row.
    std::string json = "[";
    for (int16_t i = 0; i < count; i++) {
        json += i ? ",\"" : "\"";
        for (char c : type_text(types[i])) {
            char escaped[8];
            if (c == '"' || c == '\\')
                json += {'\\', c};
            else if (static_cast<unsigned char>(c) < 0x20) {
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                json += escaped;
            } else
                json += c;
        }
        json += '"';
    }
    return json + "]";
}

// The native folder of a path id, without a trailing slash so that it has the same shape as the
// folder split() gives. Empty when the path layer can't resolve the id; callers take that as
// nothing to do.
std::string folder_of(int16_t path) {
    char native[PATH_CHARS_MAX] = "";
    if (path_toabsolutesystempath(path, "", native) != QERR_NONE)
        return {};
    std::string folder = native;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Path id 0 and an unset hook both mean no package, and give an empty text as a null symbol does.
std::string package_of(int16_t path) {
    auto of = qor::browser_hooks().package_of_path;
    symbol *name = of && path ? of(path) : nullptr;
    return name ? name->name : "";
}

// The trailing slash makes the name read as a folder's. One that the path layer gives no id for
// has no package.
std::string package_of(const std::string &folder) {
    int16_t path = 0;
    if (path_frompathname((folder + "/").c_str(), &path, nullptr) != QERR_NONE)
        return {};
    return package_of(path);
}

// The text a search value is matched as. Floats keep six significant digits, so 0.5 gives "0.5"
// and 1234567.0 gives "1.23457e+06". Other atom types give an empty text, which as a LIKE pattern
// matches only an empty column.
std::string atom_text(const atom *a) {
    switch (atom_gettype(a)) {
    case ATOM_SYM: return atom_getsym(a)->name;
    case ATOM_LONG: return std::to_string(atom_getlong(a));
    case ATOM_FLOAT: {
        char text[64];
        std::snprintf(text, sizeof text, "%g", atom_getfloat(a));
        return text;
    }
    default: return {};
    }
}

// The columns a search answers, and its conditions with their values.
struct Search {
    // Empty means every column, written as "*". Names are joined into the statement's text
    // unbound, so they must have passed is_column() first, as head_of() sees to.
    std::vector<std::string> select;
    bool distinct = false;
    std::string where;
    // Bound by position: value n belongs to the nth "?" in `where`. Conditions and values have to
    // be added in the same order.
    BoundValues values;
};

// One dictionary's conditions, ANDed, in parentheses; false for a key
// that names no column.
bool conditions_of(dictionary *query, Search &search, std::string &out) {
    // Each key gives one condition and its atoms are alternatives. `_kind` with two atoms and
    // `_name` with one give ((_kind LIKE ? OR _kind LIKE ?) AND _name LIKE ?), each LIKE with its
    // ESCAPE clause. `out` stays empty when no key applies, which callers read as no restriction.
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(query, &count, &keys) != QERR_NONE)
        return false;
    bool ok = true;
    std::vector<std::string> parts;
    for (qlong i = 0; ok && i < count; i++) {
        const char *key = keys[i]->name;
        // Keys without the underscore, such as "select" and "distinct", are settings read by
        // head_of() and not conditions.
        if (key[0] != '_')
            continue;
        // The key becomes part of the statement's text, so one outside the schema fails the whole
        // search. The loop is left by break and not by return because the key list must still be
        // freed below.
        if (!qor::index::is_column(key)) {
            ok = false;
            break;
        }
        qlong argc = 0;
        atom *argv = nullptr;
        if (dictionary_getatoms(query, keys[i], &argc, &argv) != QERR_NONE || argc <= 0)
            continue;
        std::string any;
        for (qlong a = 0; a < argc; a++) {
            // The value is a pattern: "%" and "_" are wildcards unless a backslash precedes them,
            // and SQLite's LIKE ignores case for ASCII letters.
            any += std::string(a ? " OR " : "") + key + " LIKE ? ESCAPE '\\'";
            search.values.push_back(BoundValue::of(atom_text(argv + a)));
        }
        // AND binds tighter than OR, so alternatives need their own parentheses before they are
        // joined with other keys' conditions.
        parts.push_back(argc > 1 ? "(" + any + ")" : any);
    }
    dictionary_freekeys(query, count, keys);
    for (size_t i = 0; i < parts.size(); i++)
        out += (i ? " AND " : "") + parts[i];
    if (!parts.empty())
        out = "(" + out + ")";
    return ok;
}

bool head_of(dictionary *query, Search &search) {
    // Reads what to select and whether to drop duplicates. Without "select" the list stays empty,
    // and without "distinct" the flag stays 0; neither is an error. A selected name that is no
    // column fails the search before a statement is made.
    qlong argc = 0;
    atom *argv = nullptr;
    if (dictionary_getatoms(query, gensym("select"), &argc, &argv) == QERR_NONE)
        for (qlong a = 0; a < argc; a++) {
            const std::string column = atom_text(argv + a);
            if (!qor::index::is_column(column.c_str()))
                return false;
            search.select.push_back(column);
        }
    qlong distinct = 0;
    dictionary_getlong(query, gensym("distinct"), &distinct);
    search.distinct = distinct != 0;
    return true;
}

qerr run_search(dictionary *answer, const Search &search) {
    // Builds the statement and turns each record into a dictionary keyed by column name. Values
    // arrive as texts, `_id` too, and NULL becomes an empty text. A search that finds nothing
    // still appends an empty "results" array; a failed statement appends nothing.
    std::string sql = search.distinct ? "SELECT DISTINCT " : "SELECT ";
    if (search.select.empty())
        sql += "*";
    for (size_t i = 0; i < search.select.size(); i++)
        sql += (i ? ", " : "") + search.select[i];
    sql += " FROM _things";
    if (!search.where.empty())
        sql += " WHERE " + search.where;
    object *result = nullptr;
    if (qor::index::query_bound(&result, sql.c_str(), search.values) != QERR_NONE)
        return QERR_GENERIC;
    atomarray *rows = atomarray_new(0, nullptr);
    // The flag makes the array the owner of the row dictionaries, so freeing the array frees them
    // and nothing here has to.
    atomarray_flags(rows, ATOMARRAY_OWNS_OBJECTS);
    const qlong fields = db_result_numfields(result);
    while (char **record = db_result_nextrecord(result)) {
        dictionary *row = dictionary_new();
        for (qlong f = 0; f < fields; f++)
            dictionary_appendstring(row, gensym(db_result_fieldname(result, f)),
                                    record[f] ? record[f] : "");
        atom a;
        atom_setobj(&a, row);
        atomarray_appendatom(rows, &a);
    }
    // The records belong to the result, so it is freed only once the rows have been copied out of
    // it.
    object_free(result);
    dictionary_appendatomarray(answer, gensym("results"), reinterpret_cast<object *>(rows));
    return QERR_NONE;
}

} // namespace

namespace qor::index {

// Runs on the main connection, unlike qordb_query_direct(), which takes the reader. `result` may
// be null for a statement whose rows nobody needs, as in qordb_removefolder().
qerr query_bound(object **result, const char *sql, const db::BoundValues &values) {
    object *db = main_db();
    if (!db || !sql)
        return QERR_GENERIC;
    return db::execbound(db, sql, values, result);
}

} // namespace qor::index

extern "C" {

void qordb_pathname_conform(const char *name, char *dest) {
    if (!dest)
        return;
    // An empty name names nothing the index could keep.
    if (!name || !name[0]) {
        dest[0] = 0;
        return;
    }
    // Substrings that can mark a plug-in. A match only decides whether the plug-in form is tried
    // first; when that form fails or comes out empty, the name goes on to the ordinary forms.
    static const char *const plug_marks[] = {"Q52_AU:/",    "Q52_VST:/", "Q52_VST3:/",
                                             "/AudioUnits", "/VSTs",     "/VST3s"};
    for (const char *mark : plug_marks)
        if (std::strstr(name, mark)) {
            if (path_nameconform(name, dest, PATH_STYLE_PROGRAM, PATH_TYPE_PLUGINFO) == QERR_NONE &&
                dest[0])
                return;
            // One attempt is enough, since a second mark in the same name would ask for the same
            // form again.
            break;
        }
    // The order decides the stored form: a name that fits several takes the first, so support
    // comes before home, and absolute is the last resort. Changing the order would give folders
    // another `_path` than the rows already in an index file carry.
    for (qlong type : {PATH_TYPE_SUPPORT, PATH_TYPE_HOME, PATH_TYPE_RELATIVE, PATH_TYPE_ROOT,
                       PATH_TYPE_ABSOLUTE})
        if (path_nameconform(name, dest, PATH_STYLE_PROGRAM, type) == QERR_NONE && dest[0])
            return;
    strncpy_zero(dest, name, PATH_CHARS_MAX);
}

void qordb_new() {
    if (!qor::index::open())
        return;
    // The search path was built before the index opened: its folders are
    // read now, in search order, and kept current by the file layer's
    // notices from here on.
    t_pathlink **list = path_searchlist();
    // path_searchlist() hands out the address of the list's head, so both the address and the head
    // may be null.
    for (t_pathlink *node = list ? *list : nullptr; node; node = node->next)
        qordb_addfolder(node->id);
}
void qordb_config() {}
void qordb_free() { qor::index::close(); }

qerr qordb_addfile(const char *name) {
    std::string folder, filename;
    if (!qor::index::is_open() || !split(name, folder, filename))
        return QERR_GENERIC;
    // Read with the folders, in order, so that a file added during a scan
    // of its folder is not lost to it.
    return qor::index::add_folder(folder, index_form(folder), package_of(folder), filename)
               ? QERR_NONE
               : QERR_GENERIC;
}

qerr qordb_removefile(const char *name) {
    std::string folder, filename;
    if (!qor::index::is_open() || !split(name, folder, filename))
        return QERR_GENERIC;
    // RETURNING yields one record for each deleted row, so the record count tells whether the file
    // was known. Rows with a nonempty `_status` are left alone.
    object *removed = nullptr;
    if (qor::index::query_bound(&removed,
                                "DELETE FROM _things WHERE _path = ?1 AND _filename = ?2 AND"
                                " _status = '' RETURNING _id",
                                {BoundValue::of(index_form(folder)), BoundValue::of(filename)}) !=
        QERR_NONE)
        return QERR_GENERIC;
    // -1 when the index did not have it, as the file layer's removal reads it.
    const qlong n = db_result_numrecords(removed);
    object_free(removed);
    return n > 0 ? QERR_NONE : QERR_GENERIC;
}

qerr qordb_addfolder(int16_t path) {
    return qordb_addfolder_kind_package(path, nullptr, nullptr);
}

// The kind is not used. A nonempty package symbol wins over the one found from the path. The
// answer is 0 even without an index or a resolvable folder, so callers can't learn from it whether
// the folder was taken.
qerr qordb_addfolder_kind_package(int16_t path, symbol *, symbol *package) {
    if (!qor::index::is_open())
        return QERR_NONE;
    const std::string folder = folder_of(path);
    if (folder.empty())
        return QERR_NONE;
    const std::string named = package && package->name[0] ? package->name : package_of(path);
    qor::index::add_folder(folder, index_form(folder), named);
    return QERR_NONE;
}

// Compares `_path` for equality, so rows of subfolders stay; each folder needs its own notice.
void qordb_removefolder(int16_t path) {
    const std::string folder = folder_of(path);
    if (!qor::index::is_open() || folder.empty())
        return;
    qor::index::query_bound(nullptr, "DELETE FROM _things WHERE _path = ?1 AND _status = ''",
                            {BoundValue::of(index_form(folder))});
}

void qordb_enablenotifications(qlong enable) { qor::index::set_notifications(enable != 0); }
void qordb_transaction_start() { db_transaction_start(qor::index::main_db()); }
void qordb_transaction_end() { db_transaction_end(qor::index::main_db()); }
void qordb_update_setready() {}
void qordb_setdroponquit() { qor::index::set_drop_on_quit(); }

// The same request as qordb_addfile(), with no answer for the caller.
void qordb_user_singleton_add(const char *name) {
    std::string folder, filename;
    if (qor::index::is_open() && split(name, folder, filename))
        qor::index::add_folder(folder, index_form(folder), package_of(folder), filename);
}

void qordb_user_singleton_remove(const char *name) { qordb_removefile(name); }

// Counts only rows with an empty `_status`, the same rows qordb_removefile() would delete. A
// missing index, an unusable name and a failed statement all answer 0.
qlong qordb_user_singleton_exists(const char *name) {
    std::string folder, filename;
    if (!qor::index::is_open() || !split(name, folder, filename))
        return 0;
    object *result = nullptr;
    if (qor::index::query_bound(&result,
                                "SELECT count(*) FROM _things WHERE _path = ?1 AND _filename = ?2"
                                " AND _status = ''",
                                {BoundValue::of(index_form(folder)), BoundValue::of(filename)}) !=
        QERR_NONE)
        return 0;
    const qlong n = db_result_long(result, 0, 0);
    object_free(result);
    return n > 0 ? 1 : 0;
}

void qordb_user_singleton_drop() {}
void qordb_user_singleton_purge() {}
qerr qordb_reset() { return QERR_NONE; }
void qordb_filter() {}
int32_t qordb_getstate() { return -1; }

long qordb_getprogress() { return qor::index::is_open() ? qor::index::progress() : -1; }
object *qordb_getlistener() { return qor::index::is_open() ? qor::index::listener() : nullptr; }
symbol *qordb_getpath() {
    return gensym(qor::index::is_open() ? qor::index::path().c_str() : "");
}
symbol *qordb_q52repos() { return nullptr; }

qlong qordb_escape_singlequotes(const char *text, char **out) {
    if (!out)
        return 0;
    if (!text || !std::strchr(text, '\'')) {
        *out = const_cast<char *>(text);
        return 0;
    }
    const size_t n = std::strlen(text);
    // Twice the length covers a text made only of quotes, plus one for the terminator. "it's"
    // takes 9 bytes and uses 6 of them, as "it''s" with its end.
    char *doubled = static_cast<char *>(sysmem_newptr(qlong(2 * n + 1)));
    if (!doubled) {
        *out = const_cast<char *>(text);
        return 0;
    }
    char *at = doubled;
    for (const char *c = text; *c; c++) {
        if (*c == '\'')
            *at++ = '\'';
        *at++ = *c;
    }
    *at = 0;
    *out = doubled;
    return 1;
}

qerr qordb_object_typed(void *, symbol *) { return QERR_NONE; }
void qordb_tag(symbol *, symbol *, symbol *) {}

// Runs the caller's finished text as it stands, with nothing bound, on the reader connection.
qerr qordb_query_direct(object **result, const char *query) {
    object *reader = qor::index::reader_db();
    if (!reader || !query)
        return QERR_GENERIC;
    return db_query_direct(reader, result, query);
}

qerr qordb_query(object **result, const char *fmt, ...) {
    if (!qor::index::reader_db() || !fmt)
        return QERR_GENERIC;
    va_list args;
    va_start(args, fmt);
    // The first vsnprintf only measures, and it uses up `args`. The copy taken beforehand serves
    // the second pass, and each of the two lists needs its own va_end on every way out.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return QERR_GENERIC;
    }
    // vsnprintf writes a terminator too, hence the extra character, which the resize below takes
    // off again.
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, again);
    va_end(again);
    text.resize(size_t(n));
    return qordb_query_direct(result, text.c_str());
}

qerr qordb_search(dictionary *answer, dictionary *query) {
    if (!answer || !query || !qor::index::is_open())
        return QERR_GENERIC;
    // head_of() runs first, so a bad column is found before conditions are gathered. An empty
    // `where` then makes run_search() leave out WHERE and answer every row.
    Search search;
    if (!head_of(query, search) || !conditions_of(query, search, search.where))
        return QERR_GENERIC;
    return run_search(answer, search);
}

// Joins the dictionaries' conditions with OR into one statement. "select" and "distinct" are taken
// from the first dictionary alone. A null entry or an unknown column in one of them fails the
// whole search.
qerr qordb_search_or(dictionary *answer, qlong count, dictionary **queries) {
    if (!answer || !queries || count <= 0 || !qor::index::is_open())
        return QERR_GENERIC;
    Search search;
    if (!queries[0] || !head_of(queries[0], search))
        return QERR_GENERIC;
    for (qlong i = 0; i < count; i++) {
        std::string part;
        if (!queries[i] || !conditions_of(queries[i], search, part))
            return QERR_GENERIC;
        // A dictionary without conditions matches everything, and "1" says so in SQL; an empty
        // part would leave a dangling OR. Conditions on `_kind` followed by an empty dictionary
        // give "(_kind LIKE ?) OR 1", which admits every row.
        if (part.empty())
            part = "1";
        search.where += (i ? " OR " : "") + part;
    }
    return run_search(answer, search);
}

qerr qordb_search_sprintf(dictionary *, const char *, ...) { return QERR_GENERIC; }

void qordb_enumerate_path(t_jmenu *menu, t_jcommand *command, int16_t path, qlong flags,
                          qlong (*filter)(uint32_t, const char *, int16_t), qlong typeflags,
                          hashtab *items) {
    if (!menu || !command || !qor::index::is_open())
        return;
    const std::string folder = folder_of(path);
    if (folder.empty())
        return;
    uint32_t types[TYPELIST_MAX];
    // Stays 0 without type flags, and the items are then added with an empty type list and no
    // condition on `_type`.
    int16_t count = 0;
    std::string sql = "SELECT DISTINCT _filename, _type FROM _things WHERE _status = '' AND _path = ?1";
    BoundValues values{BoundValue::of(index_form(folder))};
    if (typeflags) {
        // With type flags an empty list admits nothing, as in the walk.
        typelist_make(types, typeflags, &count);
        sql += " AND _type IN (SELECT value FROM json_each(?2))";
        // Pushed second because it belongs to ?2; the folder pushed above is ?1.
        values.push_back(BoundValue::of(type_list_json(types, count)));
    }
    sql += " ORDER BY _filename";
    object *rows = nullptr;
    if (qor::index::query_bound(&rows, sql.c_str(), values) != QERR_NONE)
        return;
    while (char **row = db_result_nextrecord(rows)) {
        // Rows without a name and names beginning with a dot are left out of the menu.
        if (!row[0] || !row[0][0] || row[0][0] == '.')
            continue;
        const uint32_t type = type_code(row[1]);
        // A nonzero answer from the filter rejects the file.
        if (filter && filter(type, row[0], path))
            continue;
        jmenu_enumerate_additem(menu, command, row[0], path, type, flags, types, count, items);
    }
    object_free(rows);
}

} // extern "C"
