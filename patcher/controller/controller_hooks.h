/*
** patcher/controller/controller_hooks.h
** What the editing controller and its undo log ask of the folders above
** the patcher: the labels of interface commands and menus (windows/), the
** interface text of transaction names, the "crashrecovery" preference,
** whether a workspace restore is under way, and the clock that decides
** whether two transactions merge. A slot left empty does what its
** comment says, so the controller also runs with none of them built.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct ControllerHooks {
    // The label of the interface command of that name, or null when there
    // is no such command. Null: no command exists, every label is empty.
    const char *(*command_label)(symbol *command);
    // The title of the menu of that name, or null. Null: no menu exists.
    const char *(*menu_title)(symbol *menu);
    // The text of the key in the table of interface text, or null when
    // the table has none. Null: every key reads as its own text.
    const char *(*localize)(symbol *table, symbol *key);
    // True when the "crashrecovery" preference is "Never". Null: crash
    // recovery is on.
    bool (*crashrecovery_never)();
    // True while a workspace restore with its recovery flag set runs.
    // Null: no workspace is ever restored.
    bool (*workspace_inside_restore)();
    // Milliseconds of the clock transactions merge by. Null: the timer
    // thread's clock (systimer_gettime).
    double (*now)();
};

ControllerHooks &controller_hooks();

} // namespace qor
