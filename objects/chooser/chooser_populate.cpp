/*
** objects/chooser/chooser_populate.cpp
** Filling the chooser by itself: from the prefix folder down to "depth"
** levels, or from the content index by collection or file kind, each
** entry through the dot-file, type and filter tests.
**
** A walk enters no folder already on its own path (by device and inode),
** so a link back to an ancestor is not walked again and again until the
** depth runs out.
*/
#include "objects/chooser/chooser.h"
#include "objects/objects_hooks.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/inout.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qor::chooser {
namespace {

constexpr size_t kQueryMax = 2048;

using FolderId = std::pair<dev_t, ino_t>;

bool type_wanted(Chooser *x, uint32_t type) {
    for (qlong i = 0; i < x->ntypes; ++i)
        if (x->types[i] == type)
            return true;
    return false;
}

bool passes_type(Chooser *x, const char *name, int16_t path, bool folder) {
    if (x->ntypes == 0)
        return true;
    uint32_t type = folder ? FILETYPE_FOLDER : 0;
    if (type == 0) {
        t_fileinfo info = {};
        if (path_extendedfileinfo(name, path, &info, x->types, int16_t(x->ntypes), 0) == QERR_NONE)
            type = info.type;
    }
    return type_wanted(x, type);
}

bool hidden(Chooser *x, const char *name) { return name[0] == '.' && !x->showdotfiles; }

struct Entry {
    std::string name;
    bool folder;
};

// The folder's entries in the order the program's folder listing gives
// them (case-insensitive, then by case; no ".DS_Store"), read straight
// from the directory: the listing reads every entry's information and
// kept type, which a walk that mostly tests names does not need. Whether
// an entry is a folder (through a link too) is asked only when `folders`.
bool list_folder(int16_t path, bool folders, std::vector<Entry> &out, FolderId &id) {
    char native[PATH_CHARS_MAX] = "";
    if (path_toabsolutesystempath(path, "", native) != QERR_NONE)
        return false;
    DIR *dir = opendir(native);
    if (!dir)
        return false;
    struct stat st {};
    id = fstat(dirfd(dir), &st) == 0 ? FolderId{st.st_dev, st.st_ino} : FolderId{};
    const size_t n = std::strlen(native);
    const std::string base = std::string(native) + (n && native[n - 1] == '/' ? "" : "/");
    while (const dirent *e = readdir(dir)) {
        const char *name = e->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, "..") || !std::strcmp(name, ".DS_Store"))
            continue;
        bool folder = e->d_type == DT_DIR;
        if (folders && (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN)) {
            struct stat target {};
            folder = stat((base + name).c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        }
        out.push_back({name, folder});
    }
    closedir(dir);
    std::sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) {
        const int c = strcasecmp(a.name.c_str(), b.name.c_str());
        return c ? c < 0 : a.name < b.name;
    });
    return true;
}

struct Walk {
    Chooser *x;
    size_t prefixlen;
    char separator;
    std::vector<FolderId> ancestors;
};

qlong pathpopulate(Walk &w, const std::string &folder, qlong level, int16_t path) {
    Chooser *x = w.x;
    if (x->depth < level)
        return 0;
    std::vector<Entry> entries;
    FolderId id{};
    if (!list_folder(path, x->depth > 0 || x->ntypes > 0, entries, id)) {
        object_error(&x->b.b_ob, "no folder");
        return 0;
    }
    if (std::find(w.ancestors.begin(), w.ancestors.end(), id) != w.ancestors.end())
        return 0;
    w.ancestors.push_back(id);
    const char *filter = x->filtertext->name;
    const std::string relative = folder.size() > w.prefixlen ? folder.substr(w.prefixlen) : "";
    qlong added = 0;
    for (const Entry &e : entries) {
        const char *name = e.name.c_str();
        if (hidden(x, name))
            continue;
        if (passes_filter(filter, name) && passes_type(x, name, path, e.folder)) {
            append_item(x, level == 0 ? name : (relative + e.name).c_str());
            ++added;
        }
        if (e.folder && x->depth > 0) {
            std::string sub = folder;
            if (sub.empty() || sub.back() != w.separator)
                sub += w.separator;
            sub += e.name;
            sub += w.separator;
            int16_t subpath = 0;
            char none[PATH_FILENAME_MAX] = "";
            if (path_frompathname(sub.c_str(), &subpath, none) == QERR_NONE)
                added += pathpopulate(w, sub, level + 1, subpath);
        }
    }
    w.ancestors.pop_back();
    update_views(x);
    return added;
}

std::string entry_text(dictionary *d, const char *key) {
    const char *text = nullptr;
    if (!dictionary_hasentry(d, gensym(key)) || dictionary_getstring(d, gensym(key), &text) != QERR_NONE ||
        !text)
        return {};
    return text;
}

bool has_text(dictionary *d, const char *key) {
    const char *text = nullptr;
    return dictionary_hasentry(d, gensym(key)) && dictionary_getstring(d, gensym(key), &text) == QERR_NONE &&
           text;
}

// The four characters of a type text, blanks added to the right.
uint32_t type_code(const std::string &text) {
    uint32_t code = 0;
    for (size_t k = 0; k < 4; ++k)
        code = (code << 8) | static_cast<unsigned char>(k < text.size() ? text[k] : ' ');
    return code;
}

void add_row(Chooser *x, object *row, qlong &added) {
    auto *d = reinterpret_cast<dictionary *>(row);
    if (!d || !has_text(d, "_filename") || !has_text(d, "_path") || !has_text(d, "_type"))
        return;
    const std::string name = entry_text(d, "_filename");
    if (hidden(x, name.c_str()))
        return;
    if (x->ntypes && !type_wanted(x, type_code(entry_text(d, "_type"))))
        return;
    if (!passes_filter(x->filtertext->name, name.c_str()))
        return;
    append_item(x, name.c_str());
    ++added;
}

qlong dbpopulate(Chooser *x) {
    const bool bycollection = x->collection != gensym("");
    symbol *key = gensym(bycollection ? "collection" : "kind");
    symbol *value = bycollection ? x->collection : x->filekind;
    clear_items(x);
    const std::string query = index_query(key, value, x->factorycontent != 0);
    auto search = objects_hooks().search_dosearch;
    qlong added = 0;
    dictionary *result = query.empty() || !search ? nullptr : dictionary_new();
    if (result) {
        search(query.c_str(), result);
        object *rows = nullptr;
        if (dictionary_getatomarray(result, gensym("sqlresult"), &rows) == QERR_NONE && rows) {
            qlong count = 0;
            atom *atoms = nullptr;
            atomarray_getatoms(reinterpret_cast<atomarray *>(rows), &count, &atoms);
            for (qlong i = 0; atoms && i < count; ++i)
                if (atom_gettype(atoms + i) == ATOM_OBJ)
                    add_row(x, static_cast<object *>(atom_getobj(atoms + i)), added);
        }
        object_free(result);
    }
    update_views(x);
    return added;
}

} // namespace

bool passes_filter(const char *filter, const char *name) {
    if (!filter || !filter[0])
        return true;
    if (!filter[1])
        return name[0] == filter[0];
    return std::strstr(name, filter) != nullptr;
}

// A value holding a double quote would end the quoted text early and
// carry the rest of the name into the query as its own terms: such a
// value makes no query at all.
std::string index_query(symbol *key, symbol *value, bool factory) {
    if (!key || !value || !value->name[0] || std::strchr(value->name, '"'))
        return {};
    const bool quoted = std::strchr(value->name, ' ') != nullptr;
    std::string text = std::string(key->name) + ":" + (quoted ? "\"" : "") + value->name +
                       (quoted ? "\"" : "") + (factory ? " factory:true" : "");
    // What fits the query buffer, its terminator kept.
    if (text.size() >= kQueryMax)
        text.resize(kQueryMax - 1);
    return text;
}

qlong dopopulate(Chooser *x, bool report) {
    qlong added = 0;
    if (x->collection == gensym("") && x->filekind == gensym("")) {
        clear_items(x);
        if (x->prefixpath) {
            Walk w{x, std::strlen(x->prefix->name), path_getseparator(x->prefix->name), {}};
            if (!w.separator)
                w.separator = '/';
            added = pathpopulate(w, x->prefix->name, 0, x->prefixpath);
        } else {
            update_views(x);
            return 0;
        }
    } else {
        added = dbpopulate(x);
    }
    if (report) {
        atom a;
        atom_setlong(&a, added);
        outlet_anything(static_cast<outlet *>(x->outlets[kDump]), gensym("populate"), 1, &a);
    }
    return added;
}

} // namespace qor::chooser
