/*
** runtime/application/interface/interface_hooks.h
** What the application's menu commands ask of the command model in the
** window layer: starting it, reading the interface definition, fixed
** ids, running a chosen id, states, enumerated items and the object an
** item keeps; and the interface language's folders the files layer
** chooses. A null slot is a model not built: commands have no items,
** ids run nothing and states are not kept.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

namespace qor {

struct InterfaceHooks {
    void (*jmenu_init)();
    // 0 when the file was read (or is of a type not read); else an error.
    qerr (*jmenu_interface_fromfile)(const char *name, int16_t path);
    qlong (*jmenu_command_setid)(symbol *command, qlong id);
    // 0 when the id ran; -1 when no command has it.
    qlong (*jmenu_process)(qlong id, object *window);
    // Tells the menu bar that command states changed.
    void (*jm_update)();
    qlong (*jmenu_command_setstate)(symbol *command, qlong state);
    // 0 with the check state, or -1 for an unknown command.
    qlong (*jmenu_command_getstate)(symbol *command, qlong *state);
    qlong (*jmenu_command_enable)(symbol *command, qlong enabled);
    qlong (*jmenu_command_enableall_fortarget)(symbol *target, qlong enabled);
    // Lists an enumerating command's items again; `owner` stands in for
    // the target "owner" meanwhile.
    void (*jmenu_command_invalidate)(symbol *command, object *menu, object *owner);
    // The name of a command or a menu record, or null.
    symbol *(*record_name)(object *record);
    // The menu object a platform menu shows (null when it shows none);
    // any other object is its own. Null: the object itself.
    object *(*menu_object)(object *menu);
    // Appends an enumerated item; its id, 0 when none was made.
    qlong (*jmenu_addenum)(object *menu, object *command, const char *text);
    void (*jmenu_clearenums)(object *menu, object *command);
    // The object kept with the item of that id, and the item's 1-based
    // place in its menu (0 when there is no such item).
    void (*jmenuitem_setdata)(qlong id, object *data);
    object *(*jmenuitem_getdata)(qlong id);
    qlong (*jmenuitem_getindex)(qlong id);
    // Fills the submenu of that name (made with the label and added to
    // the menu when there is none) with the folder's files that the
    // filter keeps (0), telling `record` each item id and its file.
    void (*jmenu_enumerate_folder)(object *menu, object *command, symbol *submenu,
                                   const char *label, int16_t path,
                                   qlong (*filter)(uint32_t type, const char *name, int16_t path),
                                   void (*record)(void *context, qlong id, const char *name,
                                                  int16_t path),
                                   void *context);
    // Fills the command's items from the folder's files of the type-list
    // flags (flags: 1 subfolders as submenus, 2 suffixes stripped, 4 "..."
    // appended, 8 items appended); a filter answering non-zero leaves a
    // file out. Each item's file goes into `items` under the item id's
    // text as {"name", "path"}.
    void (*jmenu_enumerate_path)(object *menu, object *command, int16_t path, qlong flags,
                                 qlong (*filter)(uint32_t type, const char *name, int16_t path),
                                 qlong typeflags, object *items);
    // The templates menu: the files of every "templates" folder, each
    // folder watched so that the menu follows templates added and removed.
    // Null: the menu stays empty.
    void (*templates_enumerate)(object *menu, object *command);
    // The folder holding an interface file in the interface language: the
    // language's own copy when it has one, else the installation's (0, or
    // an error). Null: the installation's "interfaces" folder.
    qerr (*translation_getinterfacepath)(const char *name, int16_t *path);
    // The extras folder the interface language brings, 0 when none. Null:
    // none.
    int16_t (*translation_extraspath)();
    // File > New: a new untitled patcher in a window of its own. Null:
    // nothing opens.
    void (*newpatcher)();
    // The Extras of packages: the menu filled from every package's
    // "extras" folder, and the file behind a chosen item opened. Null:
    // the menu stays empty.
    void (*extras_packages_enumerate)(object *menu, object *command);
    void (*extras_packages_fromcmd)(qlong id);
    // The first packages' extra of that name (extras_samename) opened;
    // false when none has it.
    bool (*extras_packages_fromname)(const char *name);
    // Open Recent, the recent projects and the Examples menu (files): a
    // menu listed again, a chosen item's entry opened, an entry opened by
    // its full path name (recent) or its file name (examples). Null: the
    // menus stay empty and nothing opens.
    void (*recent_enumerate)(object *menu, object *command);
    void (*recent_fromcmd)(qlong id);
    void (*recent_fromname)(symbol *pathname);
    void (*recent_project_enumerate)(object *menu, object *command);
    void (*recent_project_fromcmd)(qlong id);
    void (*recent_project_fromname)(symbol *pathname);
    void (*examples_enumerate)(object *menu, object *command);
    void (*examples_fromcmd)(qlong id);
    void (*examples_fromname)(const char *name);
};

InterfaceHooks &interface_hooks();

} // namespace qor
