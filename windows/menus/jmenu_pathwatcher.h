/*
** windows/menus/jmenu_pathwatcher.h
** Folders an enumerating command lists: a watcher of each, so that the
** command's menus are listed again when a file comes or goes there.
*/
#pragma once

#include "windows/menus/jmenu_record.h"

extern "C" {

/* Watches the folder for the command (the command keeps the watcher and
   frees it with itself): 0, or -1 when the folder cannot be watched.
   `value` is kept for the command's receiver and not read here. */
qerr jcommand_watchpath(t_jcommand *command, int16_t path, qlong value);
/* 1 when one of the command's watchers watches that folder. */
qlong jcommand_iswatchingpath(t_jcommand *command, int16_t path);
/* Gives the command a watcher it keeps from now on. */
void jcommand_addpathwatcher(t_jcommand *command, object *watcher);

} // extern "C"
