/*
** files/loading/folder_menu.h
** A menu whose items are the documents of one folder of the
** installation: the folder is looked for once per run, and each item's
** file is kept under its item id until the menu is filled again.
*/
#pragma once

#include "qor/hashtab.h"
#include "qor/symbol.h"

namespace qor {

struct FolderMenu {
    bool looked = false; // the folder is looked for once per run
    int16_t folder = 0;  // 0: the installation has none
    hashtab *items = nullptr;
};

using FolderMenuFilter = qlong (*)(uint32_t type, const char *name, int16_t path);

/* Frees the kept items and forgets the folder. */
void folder_menu_reset(FolderMenu &m);
/* Fills the menu with the folder's documents through the interface's
   enumerated items; nothing when there is no folder or no menu model. */
void folder_menu_fill(FolderMenu &m, object *menu, object *command, qlong flags,
                      FolderMenuFilter filter);
/* The file of an item; false when the id names no kept item. */
bool folder_menu_file(const FolderMenu &m, qlong id, symbol **name, int16_t *path);

} // namespace qor
