/*
** windows/menus/menus_hooks.h
** What the menu model reaches of the content index, which a higher folder
** keeps. Null: there is no index, and a folder menu lists only what the
** folder walk finds.
*/
#pragma once

#include "windows/menus/jmenu_record.h"

#include "qor/hashtab.h"
#include "qor/types.h"

namespace qor {

struct MenusHooks {
    /* Adds the index's files of the folder to the command's menu, after
       the walk of the folder: flags as the walk's (2 strips suffixes, 4
       appends "..."), a filter answering nonzero leaves a file out, the
       type-list flags keep the files of those types, and each item's file
       goes into the item table (jmenu_enumerate_additem). */
    void (*qordb_enumerate_path)(t_jmenu *menu, t_jcommand *command, int16_t folder, qlong flags,
                                 qlong (*filter)(uint32_t, const char *, int16_t),
                                 qlong typeflags, hashtab *items);
};

MenusHooks &menus_hooks();

} // namespace qor
