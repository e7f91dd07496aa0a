/*
** patcher/prototypes/prototypes_hooks.h
** What prototypes and templates ask of the folders above them: the
** folders of a name in the installation and in every package (projects/),
** and the templates menu (windows/). Those folders fill the table when
** the library is loaded; an empty slot does what its comment says.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

namespace qor {

struct PrototypesHooks {
    // The folders named so in the installation's support folders and in
    // every package, in order: their count, and a new array of their ids
    // (freed with sysmem_freeptr). Null: there are none.
    qlong (*createsubpathlist)(const char *foldername, qlong flag, int16_t **paths);
    // Fills the command's menu from the folder's files of the type-list
    // flags (flag 1 enters subfolders, 2 strips suffixes, 8 appends),
    // recording each item's file in the item table. Null: no menu.
    void (*menu_enumerate_path)(object *menu, object *command, int16_t folder, qlong flags,
                                qlong typelist_flags, object *items);
    // Whether the command rebuilds its menu when the folder changes, and
    // making it do so. Null: no command watches a folder.
    qlong (*command_iswatchingpath)(object *command, int16_t folder);
    void (*command_watchpath)(object *command, int16_t folder);
};

PrototypesHooks &prototypes_hooks();

} // namespace qor
