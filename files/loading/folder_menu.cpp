/*
** files/loading/folder_menu.cpp
** Menus of a folder's documents: filling them and finding an item's file.
*/
#include "files/loading/folder_menu.h"

#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/object.h"
#include "runtime/application/interface/interface_hooks.h"

#include <string>

namespace qor {

// The table must be freed before the assignment, which overwrites the only pointer to it held
// here. Clearing looked lets the folder be searched for again.
void folder_menu_reset(FolderMenu &m) {
    if (m.items)
        object_free(reinterpret_cast<object *>(m.items));
    m = FolderMenu{};
}

void folder_menu_fill(FolderMenu &m, object *menu, object *command, qlong flags,
                      FolderMenuFilter filter) {
    // Checked before anything is freed: without a folder or a hook, the items of the last fill
    // stay valid.
    auto fill = interface_hooks().jmenu_enumerate_path;
    if (!m.folder || !fill)
        return;
    if (m.items)
        object_free(reinterpret_cast<object *>(m.items));
    // A fresh table keeps ids of the previous fill from resolving. If it cannot be made, the menu
    // is not filled.
    m.items = hashtab_new(0);
    if (m.items)
        fill(menu, command, m.folder, flags, filter, TYPELIST_DOCUMENTS,
             reinterpret_cast<object *>(m.items));
}

// Items are keyed by the id's decimal text, so id 12 is looked up as "12". *path is written only
// on success.
bool folder_menu_file(const FolderMenu &m, qlong id, symbol **name, int16_t *path) {
    void *kept = nullptr;
    const std::string key = std::to_string(id);
    if (!m.items || hashtab_lookup(m.items, gensym(key.c_str()), &kept) != QERR_NONE || !kept)
        return false;
    auto *file = static_cast<dictionary *>(kept);
    qlong folder = 0;
    if (dictionary_getsym(file, gensym("name"), name) != QERR_NONE || !*name ||
        dictionary_getlong(file, gensym("path"), &folder) != QERR_NONE)
        return false;
    *path = int16_t(folder);
    return true;
}

} // namespace qor
