/*
** windows/menus/jmenu_enumerate.cpp
** Menus filled from a folder: a submenu per folder, found again by its
** name on the next listing, holding the folder's files that a filter
** keeps, in name order.
*/
#include "windows/menus/jmenu.h"

#include "core/utilities/c_edge.h"
#include "qor/fileformat.h"
#include "qor/linklist.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::vector<std::string> file_names(int16_t path) {
    std::vector<std::string> names;
    char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    if (path_topathname(path, "", full) != QERR_NONE ||
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != QERR_NONE)
        return names;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(native, ec))
        if (entry.is_regular_file(ec))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

extern "C" {

void jmenu_enumerate_folder(t_jmenu *menu, t_jcommand *command, symbol *name, const char *label,
                            int16_t path, qlong (*filter)(uint32_t, const char *, int16_t),
                            void (*record)(void *, qlong, const char *, int16_t), void *context) {
    if (!menu || !command || !name)
        return;
    auto *submenu = reinterpret_cast<t_jmenu *>(jmenu_lookup(name));
    const bool made = !submenu;
    if (made)
        submenu = jmenu_new(name, gensym(label ? label : ""), nullptr, nullptr, 0, 0, nullptr);
    if (!submenu)
        return;
    jmenu_clearenums(submenu, command);
    qor::edge([&] {
        for (const std::string &file : file_names(path)) {
            uint32_t type = 0;
            fileformat_filetype(file.c_str(), path, &type, nullptr, 0, 0);
            if (filter && filter(type, file.c_str(), path))
                continue;
            const qlong id = jmenu_addenum(submenu, command, file.c_str());
            if (id && record)
                record(context, id, file.c_str(), path);
        }
    });
    // Added once filled, as a menu bar shows a submenu whole.
    if (made)
        jmenu_addsubmenu(menu, submenu, nullptr);
}

} // extern "C"
