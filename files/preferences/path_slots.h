/*
** files/preferences/path_slots.h
** The numbered search-path slots the file preferences window edits: an
** owner's (each operation sent to it as the message of the same name), or
** without an owner the application's own slots of the search path.
*/
#pragma once

#include "qor/types.h"

namespace qor {

constexpr qlong kSlotSubfolders = 0x1;  // the folder's subfolders are searched
constexpr qlong kSlotEmbedded = 0x100;  // its files go into collectives

symbol *pathslot_getname(object *owner, qlong slot);
void pathslot_setname(object *owner, qlong slot, symbol *name);
symbol *pathslot_getpath(object *owner, qlong slot);
void pathslot_setpath(object *owner, qlong slot, symbol *path);
qlong pathslot_getflags(object *owner, qlong slot);
void pathslot_setflags(object *owner, qlong slot, qlong flags);
bool pathslot_isreadonly(object *owner, qlong slot);
qlong pathslot_getprefsize(object *owner);
/* A null path is "<none>"; a null name "userpath_<slot>". */
void pathslot_addslot(object *owner, qlong slot, symbol *path, qlong flags, symbol *name,
                      qlong last);
void pathslot_removeslot(object *owner, qlong slot);
/* Text listing the paths, the caller's to free (sysmem_freehandle); null
   when there is none. */
char **pathslot_listpaths(object *owner);

} // namespace qor
