/*
** windows/menus/jmenu_enumerate_path.h
** A command's menu filled from a folder's files of a type list.
*/
#pragma once

#include "windows/menus/jmenu_record.h"
#include "qor/hashtab.h"
#include "qor/types.h"

extern "C" {

/* What an enumerated item stands for, in an item table beside the
   folder listings' dictionaries: jmenu_enumerate_getfile reads both. The
   data stays the caller's. */
struct t_jenum {
    object e_ob;
    symbol *e_name;
    int16_t e_path;
    uint32_t e_type;
    void *e_data;
};
t_jenum *jenum_new(uint32_t type, symbol *name, int16_t path, void *data);

/* Fills the command's items in the menu from the folder's files of the
   type-list flags: flag 1 enters subfolders (one submenu each), 2 strips
   suffixes, 4 appends "...", 8 appends to the items already there; a
   filter answering nonzero leaves a file out. Each item's file goes into
   the item table under the item id's text as {"name", "path", "type"}. */
void jmenu_enumerate_path(t_jmenu *menu, t_jcommand *command, int16_t folder, qlong flags,
                          qlong (*filter)(uint32_t, const char *, int16_t), qlong typeflags,
                          hashtab *items, void *prefix);
/* The same without clearing first, with a filter for subfolders, and,
   when `usedatabase`, the folders' files from the content index
   (MenusHooks) instead of the walk's. Subfolder menus are named from the
   prefix (a C text or null). */
void jmenu_enumerate_path_ext(t_jmenu *menu, t_jcommand *command, int16_t folder, qlong flags,
                              qlong (*filter)(uint32_t, const char *, int16_t),
                              qlong (*folderfilter)(uint32_t, const char *, int16_t),
                              qlong typeflags, hashtab *items, qlong usedatabase,
                              const char *prefix);

/* One file of a folder listing as the command's item: its name, without
   a suffix of the listed types when flags bit 2 is set, "..." after it
   with bit 4; recorded in the item table when one is given. The item's
   id, 0 when none was added. */
qlong jmenu_enumerate_additem(t_jmenu *menu, t_jcommand *command, const char *file, int16_t folder,
                              uint32_t type, qlong flags, const uint32_t *types, int16_t count,
                              hashtab *items);

} // extern "C"
