/*
** windows/menus/jmenu_enumerate_path.cpp
** A command's menu filled from a folder's files of a type list: the
** templates menu. Subfolders become submenus of their own, suffixes may
** be stripped, and every item's file is kept in the caller's item table
** under the item's id.
*/
#include "windows/menus/jmenu_enumerate_path.h"

#include "windows/menus/jmenu.h"

#include "core/utilities/c_edge.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/hashtab.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Listing {
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    qlong flags;
    qlong (*filter)(uint32_t, const char *, int16_t);
    hashtab *items;
};

void record(Listing &l, qlong id, const char *file, int16_t folder, uint32_t type) {
    if (!l.items || !id)
        return;
    dictionary *d = dictionary_new();
    if (!d)
        return;
    dictionary_appendsym(d, gensym("name"), gensym(file));
    dictionary_appendlong(d, gensym("path"), folder);
    dictionary_appendlong(d, gensym("type"), static_cast<qlong>(type));
    const std::string key = std::to_string(id);
    hashtab_store(l.items, gensym(key.c_str()), &d->d_ob);
}

void fill(Listing &l, t_jmenu *menu, t_jcommand *command, int16_t folder, int depth) {
    t_folder_iterator *it = path_openfolder(folder);
    if (!it)
        return;
    std::vector<std::pair<std::string, uint32_t>> entries;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    while (path_foldernextfile(it, &type, name, 0)) {
        if (!type)
            fileformat_filetype(name, folder, &type, nullptr, 0, 0);
        entries.emplace_back(name, type);
    }
    path_closefolder(it);
    for (const auto &[file, kind] : entries) {
        if (kind == FILETYPE_FOLDER) {
            char full[PATH_CHARS_MAX], inner_name[PATH_FILENAME_MAX];
            int16_t inner = 0;
            if (!(l.flags & 1) || depth >= 16 || path_topathname(folder, file.c_str(), full) != QERR_NONE ||
                path_frompathname(full, &inner, inner_name) != QERR_NONE || !inner)
                continue;
            // A submenu per folder, found again by its full name.
            t_jmenu *sub = jmenu_new(gensym(full), gensym(file.c_str()), nullptr, nullptr, 0, 0, nullptr);
            if (!sub)
                continue;
            fill(l, sub, command, inner, depth + 1);
            jmenu_addsubmenu(menu, sub, nullptr);
            continue;
        }
        if (!typelist_included(kind, l.types, l.count) ||
            (l.filter && l.filter(kind, file.c_str(), folder)))
            continue;
        std::string text = file;
        if (l.flags & 2) {
            char stripped[PATH_FILENAME_MAX];
            std::strncpy(stripped, file.c_str(), sizeof stripped - 1);
            stripped[sizeof stripped - 1] = 0;
            fileformat_stripsuffix(stripped, l.types, l.count);
            text = stripped;
        }
        if (l.flags & 4)
            text += "...";
        record(l, jmenu_addenum(menu, command, text.c_str()), file.c_str(), folder, kind);
    }
}

} // namespace

extern "C" {

void jmenu_enumerate_path(t_jmenu *menu, t_jcommand *command, int16_t folder, qlong flags,
                          qlong (*filter)(uint32_t, const char *, int16_t), qlong typeflags,
                          hashtab *items, void *) {
    if (!menu || !command)
        return;
    Listing l{};
    l.flags = flags;
    l.filter = filter;
    l.items = items;
    typelist_make(l.types, typeflags, &l.count);
    if (!(flags & 8))
        jmenu_clearenums(menu, command);
    qor::edge([&] { fill(l, menu, command, folder, 0); });
}

} // extern "C"
