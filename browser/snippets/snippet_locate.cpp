/*
** browser/snippets/snippet_locate.cpp
** Snippet files as the content index knows them: found by id or by name,
** a file's id, the example snippet of a class, the user's folder and the
** read-only rule, and opening the file browser on one. Every name and id
** is bound to its statement.
*/
#include "browser/snippets/snippet_internal.h"
#include "browser/snippets/snippets.h"

#include "browser/index/qordb.h"

#include "qor/atom.h"
#include "qor/db.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstdio>
#include <cstring>

namespace qor::snippets {

using db::BoundValue;

// Goes through the absolute system path and then the index's own conforming step, because
// snippet_file_to_dbid compares the result with `_path` as an exact string. Folder 0 or a failed
// conversion gives an empty string.
std::string index_path(int16_t folder) {
    char native[PATH_CHARS_MAX] = "";
    if (!folder || path_toabsolutesystempath(folder, "", native) != QERR_NONE || !native[0])
        return {};
    std::string form(native);
    // Trailing slashes go but the last character stays: "/a/b//" becomes "/a/b", while "/" is
    // kept.
    while (form.size() > 1 && form.back() == '/')
        form.pop_back();
    char indexed[PATH_CHARS_MAX];
    qordb_pathname_conform(form.c_str(), indexed);
    return indexed;
}

object *file_browser() {
    symbol *name = gensym("##velmoray_file##");
    // An object bound to the symbol wins; the registry is asked only when nothing is bound.
    if (name->thing)
        return name->thing;
    return static_cast<object *>(object_findregistered(gensym("nobox"), name));
}

} // namespace qor::snippets

using namespace qor::snippets;

extern "C" {

int16_t snippet_getuserfolder(void) {
    const int16_t user = path_userqorfolder();
    int16_t folder = 0;
    if (!user || path_getpath(user, "snippets", &folder) != QERR_NONE)
        return 0;
    return folder;
}

qlong snippet_pathisreadonly(int16_t path) {
    const int16_t user = snippet_getuserfolder();
    // With no user snippet folder the left side is 0, so every path counts as read-only.
    return !(user && path_inpath(path, user));
}

qerr snippet_locate(dictionary *d, char *name, int16_t *path) {
    if (name)
        name[0] = 0;
    // Both outputs are cleared before the arguments are checked, so a failing call never leaves an
    // old name or folder behind.
    if (path)
        *path = 0;
    if (!d || !name || !path)
        return QERR_GENERIC;
    // The column order matters: row[0] is read below as the file name and row[1] as the folder.
    std::string sql =
        "SELECT _filename, _path FROM _things WHERE _kind IS 'snippetfile' AND _status IS ''";
    qor::db::BoundValues values;
    qlong id = 0;
    // An id of 0 counts as no id, and the search falls back to the name.
    if (dictionary_getlong(d, gensym("id"), &id) == QERR_NONE && id != 0) {
        sql += " AND _id IS ?";
        values.push_back(BoundValue::of(int64_t(id)));
    } else {
        symbol *s = nullptr;
        const char *text = nullptr;
        std::string wanted;
        // The name may be stored as a string or as a symbol; the string form is tried first, and
        // with neither the search fails before any query runs.
        if (dictionary_getstring(d, gensym("name"), &text) == QERR_NONE && text)
            wanted = text;
        else if (dictionary_getsym(d, gensym("name"), &s) == QERR_NONE && s)
            wanted = s->name;
        else
            return QERR_GENERIC;
        sql += " AND _name IS ?";
        values.push_back(BoundValue::of(wanted));
    }
    object *result = nullptr;
    const qerr err = qor::index::query_bound(&result, sql.c_str(), values);
    if (err != QERR_NONE || !result)
        return err != QERR_NONE ? err : QERR_GENERIC;
    qerr answer = QERR_GENERIC;
    // Takes the first row whose path turns into a real folder. If two rows match and the first has
    // an empty or unresolvable path, the second one answers; if none resolves, the result stays
    // QERR_GENERIC.
    while (char **row = db_result_nextrecord(result)) {
        int16_t folder = 0;
        if (!row[0] || !row[0][0] || !row[1] || !row[1][0] ||
            path_frompathname(row[1], &folder, nullptr) != QERR_NONE || !folder)
            continue;
        // The caller's buffer must hold 512 bytes. The name is copied out before the result is
        // freed.
        strncpy_zero(name, row[0], 512);
        *path = folder;
        answer = QERR_NONE;
        break;
    }
    object_free(result);
    return answer;
}

qlong snippet_exists_forobjectname(const char *classname) {
    if (!classname || !classname[0])
        return 0;
    dictionary *d = dictionary_new();
    // For class "cycle" the name looked up is "cycle Example".
    dictionary_appendstring(d, gensym("name"), (std::string(classname) + " Example").c_str());
    char name[512];
    int16_t path = 0;
    const bool found = snippet_locate(d, name, &path) == QERR_NONE && path != 0;
    object_free(d);
    return found;
}

qlong snippet_file_to_dbid(const char *name, int16_t path) {
    if (!name || !name[0] || !path)
        return 0;
    object *result = nullptr;
    if (qor::index::query_bound(&result,
                                "SELECT _id FROM _things WHERE _kind IS 'snippetfile' AND"
                                " _status IS '' AND _filename IS ? AND _path IS ?",
                                {BoundValue::of(std::string(name)), BoundValue::of(index_path(path))}) !=
            QERR_NONE ||
        !result)
        return 0;
    qlong id = 0;
    if (char **row = db_result_nextrecord(result); row && row[0])
        id = std::strtoll(row[0], nullptr, 10);
    object_free(result);
    return id;
}

void snippet_showbrowserforname(const char *name) {
    if (!name || !file_browser())
        return;
    char address[2048];
    // A name of "a.qorsnip" gives "#browse/false/kind/snippet/a.qorsnip"; anything beyond 2047
    // characters in total is cut off.
    std::snprintf(address, sizeof address, "#browse/false/kind/snippet/%s", name);
    atom args[2];
    atom_setsym(args, gensym(address));
    atom_setsym(args + 1, gensym("file"));
    // The browser window keeps itself; what is made here is not ours.
    object_new_typed(gensym("nobox"), gensym("unibrowser"), 2, args);
}

void snippet_showbrowserforid(qlong id) {
    object *result = nullptr;
    if (qor::index::query_bound(&result, "SELECT _filename FROM _things WHERE _id = ?",
                                {BoundValue::of(int64_t(id))}) != QERR_NONE ||
        !result)
        return;
    // Held as a copy so that the query result can be freed before the browser is opened; an
    // unknown id leaves it empty and nothing opens.
    std::string name;
    if (char **row = db_result_nextrecord(result); row && row[0])
        name = row[0];
    object_free(result);
    if (!name.empty())
        snippet_showbrowserforname(name.c_str());
}

} // extern "C"
