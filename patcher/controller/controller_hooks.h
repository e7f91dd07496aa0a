/*
** patcher/controller/controller_hooks.h
** What the editing controller and its undo log ask of the folders above
** the patcher: the labels of interface commands and menus (windows/), the
** interface text of transaction names, the "crashrecovery" preference,
** whether a workspace restore is under way, and the clock that decides
** whether two transactions merge; the keys held and the pointer
** (graphics/); named dictionaries (objects/); parameters, their banks and
** their mappings (parameters/); the recent boxes (browser/). A slot left empty does what its comment
** says, so the controller also runs with none of them built.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;

namespace qor {

/* The modifier bit of the shift key. */
constexpr qlong kModifierShift = 2;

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

    // ---- the keys held and the pointer (graphics/) ----
    // The modifier bits now held (kModifierShift among them). Null: no
    // key is held.
    qlong (*key_modifiers)();
    // The pointer in screen coordinates; false when it is not known.
    // Null: it is never known.
    bool (*mouse_position)(double *x, double *y);

    // ---- named dictionaries (objects/) ----
    // The dictionary registered under the name with a reference for the
    // caller, or null; the release gives that reference back. Null: no
    // dictionary is registered by name.
    struct _dictionary *(*named_dictionary_retain)(symbol *name);
    void (*named_dictionary_release)(struct _dictionary *d);

    // ---- parameters, banks and mappings (parameters/) ----
    // The parameter of that name in the patcher's hub, or null. Null: no
    // patcher has parameters.
    object *(*parameter_object)(object *patcher, symbol *name);
    // The index after a hub's last bank; a bank's name (the empty symbol
    // when absent); its slot names into count atoms ("-" where empty).
    // Null: a hub has no banks.
    qlong (*banks_count)(object *hub);
    symbol *(*banks_name)(object *hub, qlong index);
    qerr (*banks_paramnames)(object *hub, qlong index, qlong count, atom *names);
    // The bank edits the controller makes undoable; an error code. Null:
    // no bank can be made, edited or deleted.
    qerr (*banks_new)(object *hub, object *box, qlong index, symbol *name, qlong count,
                      atom *names);
    qerr (*banks_edit)(object *hub, object *box, qlong index, symbol *name, qlong count,
                       atom *names);
    qerr (*banks_delete)(object *hub, object *box, qlong index);
    // A mapping (its dictionary with names) made, deleted or changed in
    // the top-level patcher's mapping table; an error code. Null: no
    // mapping can be made.
    qerr (*map_create)(object *patcher, struct _dictionary *mapping);
    qerr (*map_delete)(object *patcher, struct _dictionary *mapping);
    qerr (*map_update)(object *patcher, struct _dictionary *oldmapping,
                       struct _dictionary *newmapping);
    // The table's state written into a dictionary (under
    // "parameter_map"), and a state replacing the table. Null: the state
    // is empty and cannot be set.
    qerr (*map_appendtodictionary)(object *patcher, struct _dictionary *d);
    qerr (*map_fromdictionary)(object *patcher, struct _dictionary *d, qlong only_existing);
    // The box groups a copy of the given boxes (object atoms) carries:
    // only those it holds whole, as "boxgroups" in the copy's patcher
    // dictionary. Null: a copy carries no groups.
    qerr (*boxgroups_appendcopy)(object *patcher, struct _dictionary *d, qlong count,
                                 atom *boxes);

    // ---- what the user made (browser/) ----
    // A box the controller made, added to the named list of its patcher's
    // class name space. Null: nothing is recorded.
    void (*objectcollection_addobject)(symbol *name_space, symbol *list, object *box);
};

ControllerHooks &controller_hooks();

} // namespace qor
