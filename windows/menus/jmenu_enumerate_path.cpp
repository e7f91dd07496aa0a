/*
** windows/menus/jmenu_enumerate_path.cpp
** A command's menu filled from a folder's files of a type list: the
** templates menu. Subfolders become submenus of their own, suffixes may
** be stripped, and every item's file is kept in the caller's item table
** under the item's id. A folder reached again through a link is listed
** once. A listing that asks for the content index takes the folder's
** files from the index instead, its subfolders still from the walk.
*/
#include "windows/menus/jmenu_enumerate_path.h"

#include "windows/menus/jmenu.h"
#include "windows/menus/menus_hooks.h"

#include "core/utilities/c_edge.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/hashtab.h"
#include "qor/path.h"
#include "qor/linklist.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Filter = qlong (*)(uint32_t, const char *, int16_t);

// A folder reached twice through links is listed once; a chain deeper
// than this is cut.
constexpr int kMaxDepth = 32;

struct Listing {
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    bool typed = false; // with type flags, an empty list admits nothing
    qlong flags;
    qlong typeflags;
    bool database;
    Filter filter;
    Filter folderfilter;
    hashtab *items;
    const char *prefix;
    std::set<std::pair<dev_t, ino_t>> visited;
};

// The folder's identity on its device; false when it can't be had.
bool identity(int16_t folder, std::pair<dev_t, ino_t> &id) {
    char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    struct stat st;
    if (path_topathname(folder, "", full) != QERR_NONE ||
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != QERR_NONE ||
        ::stat(native, &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

bool admitted(const Listing &l, uint32_t type, const char *file, int16_t folder) {
    if (l.typed && (l.count == 0 || !typelist_included(type, l.types, l.count)))
        return false;
    return !l.filter || !l.filter(type, file, folder);
}

void fill(Listing &l, t_jmenu *menu, t_jcommand *command, int16_t folder, int depth);

// A subfolder's own menu, appended only when the listing gave it items.
void fill_subfolder(Listing &l, t_jmenu *menu, t_jcommand *command, int16_t folder,
                    const std::string &file, int depth) {
    char full[PATH_CHARS_MAX], inner_name[PATH_FILENAME_MAX], name[2048];
    int16_t inner = 0;
    std::snprintf(name, sizeof name, "enumeratepath_%s_%s_%d", file.c_str(),
                  l.prefix ? l.prefix : "", folder);
    // The last listing's menu goes, with the item that opened it.
    if (object *earlier = jmenu_lookup(gensym(name))) {
        auto *old = reinterpret_cast<t_jmenu *>(earlier);
        t_jmenuitem *opener = nullptr;
        for (qlong i = 0, n = linklist_getsize(menu->m_items); i < n && !opener; ++i) {
            auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
            if (item->i_kind == JMENUITEM_SUBMENU && item->i_submenu == old)
                opener = item;
        }
        if (opener)
            jmenuitem_clear(opener, opener->i_command, menu, 1);
        else
            jmenu_free(old);
    }
    if (path_topathname(folder, file.c_str(), full) != QERR_NONE ||
        path_frompathname(full, &inner, inner_name) != QERR_NONE || !inner)
        return;
    t_jmenu *sub = jmenu_new(gensym(name), gensym(file.c_str()), gensym(""), nullptr,
                             JMENU_ENUMERATED | JMENU_FOLDER, 0, nullptr);
    if (!sub)
        return;
    fill(l, sub, command, inner, depth + 1);
    if (linklist_getsize(sub->m_items) > 0)
        jmenu_addsubmenu(menu, sub, command);
    else
        jmenu_free(sub);
}

void fill(Listing &l, t_jmenu *menu, t_jcommand *command, int16_t folder, int depth) {
    std::pair<dev_t, ino_t> id;
    if (depth >= kMaxDepth || !identity(folder, id) || !l.visited.insert(id).second)
        return;
    t_folder_iterator *it = path_openfolder(folder);
    if (!it)
        return;
    std::vector<std::pair<std::string, uint32_t>> entries;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    while (path_foldernextfile(it, &type, name, 0)) {
        if (name[0] == '.')
            continue;
        if (!type)
            fileformat_filetype(name, folder, &type, nullptr, 0, 0);
        entries.emplace_back(name, type);
    }
    path_closefolder(it);
    for (const auto &[file, kind] : entries) {
        if (kind == FILETYPE_FOLDER) {
            if ((l.flags & 1) &&
                (!l.folderfilter || !l.folderfilter(FILETYPE_FOLDER, file.c_str(), folder)))
                fill_subfolder(l, menu, command, folder, file, depth);
            continue;
        }
        if (l.database || !admitted(l, kind, file.c_str(), folder))
            continue;
        jmenu_enumerate_additem(menu, command, file.c_str(), folder, kind, l.flags, l.types, l.count,
                                l.items);
    }
    if (auto listing = l.database ? qor::menus_hooks().qordb_enumerate_path : nullptr)
        listing(menu, command, folder, l.flags, l.filter, l.typeflags, l.items);
}

} // namespace

extern "C" {

qlong jmenu_enumerate_additem(t_jmenu *menu, t_jcommand *command, const char *file, int16_t folder,
                              uint32_t type, qlong flags, const uint32_t *types, int16_t count,
                              hashtab *items) {
    if (!menu || !command || !file)
        return 0;
    char text[512];
    strncpy_zero(text, file, sizeof text);
    if ((flags & 2) && types)
        fileformat_stripsuffix(text, types, count);
    std::string shown = text;
    if (flags & 4)
        shown += "...";
    const qlong id = jmenu_addenum(menu, command, shown.c_str());
    if (!items || !id)
        return id;
    dictionary *d = dictionary_new();
    if (!d)
        return id;
    dictionary_appendsym(d, gensym("name"), gensym(file));
    dictionary_appendlong(d, gensym("path"), folder);
    dictionary_appendlong(d, gensym("type"), static_cast<qlong>(type));
    const std::string key = std::to_string(id);
    hashtab_store(items, gensym(key.c_str()), &d->d_ob);
    return id;
}

void jmenu_enumerate_path_ext(t_jmenu *menu, t_jcommand *command, int16_t folder, qlong flags,
                              Filter filter, Filter folderfilter, qlong typeflags, hashtab *items,
                              qlong usedatabase, const char *prefix) {
    if (!menu || !command)
        return;
    Listing l{};
    l.flags = flags;
    l.typeflags = typeflags;
    l.database = usedatabase != 0;
    l.filter = filter;
    l.folderfilter = folderfilter;
    l.items = items;
    l.prefix = prefix;
    if (typeflags && !l.database) {
        l.typed = true;
        typelist_make(l.types, typeflags, &l.count);
    }
    qor::edge([&] { fill(l, menu, command, folder, 0); });
}

void jmenu_enumerate_path(t_jmenu *menu, t_jcommand *command, int16_t folder, qlong flags,
                          Filter filter, qlong typeflags, hashtab *items, void *prefix) {
    if (!menu || !command)
        return;
    if (!(flags & 8))
        jmenu_clearenums(menu, command);
    jmenu_enumerate_path_ext(menu, command, folder, flags, filter, nullptr, typeflags, items, 0,
                             static_cast<const char *>(prefix));
}

} // extern "C"
