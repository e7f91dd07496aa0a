/*
** qor/menu.h
** The command model of the menus seen from outside: commands by name and
** id, menus of items, enumerated items a receiver lists on demand, the
** interface definition file, processing a chosen id, and the enable and
** check state of commands. Main thread only.
*/
#ifndef QOR_MENU_H
#define QOR_MENU_H

#include "qor/hashtab.h"
#include "qor/types.h"

#include <stdint.h>

QOR_BEGIN_DECLS

typedef struct t_jmenu t_jmenu;
typedef struct t_jmenuitem t_jmenuitem;
typedef struct _jcommand t_jcommand;

/* The model's classes and tables; once. */
QOR_API void jmenu_init(void);
/* The command or menu of that name, or null. */
QOR_API object *jcommand_lookup(symbol *name);
QOR_API object *jmenu_lookup(symbol *name);
/* The item of an id, or null. */
QOR_API t_jmenuitem *jmenuitem_fromid(qlong id);
/* A fixed id for the command: 0, or -1 when it is unknown or the id taken. */
QOR_API qlong jmenu_command_setid(symbol *name, qlong id);

/* A menu of the named commands, earlier menus (as submenus) and "-"
   (separators), in the order given. */
QOR_API t_jmenu *jmenu_new(symbol *name, symbol *label, symbol *enabler, symbol *defaultcommand,
                           qlong flags, qlong count, atom *atoms);
QOR_API void jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, t_jcommand *command);
QOR_API void jmenu_addseparator(t_jmenu *menu);
/* One enumerated item: its id, and the item when asked. */
QOR_API qlong jmenu_addenum(t_jmenu *menu, t_jcommand *command, const char *text);
QOR_API qlong jmenu_addenum2(t_jmenu *menu, t_jcommand *command, const char *text,
                             t_jmenuitem **item);
/* The command's enumerated items in that menu, or in every menu. */
QOR_API void jmenu_clearenums(t_jmenu *menu, t_jcommand *command);
/* Lists the command's items again; `owner` answers for the target
   "owner" meanwhile. */
QOR_API void jmenu_command_invalidate(symbol *command, t_jmenu *menu, object *owner);
/* The folder's files the filter keeps (answers 0) as the command's items:
   flag 1 enters subfolders, 2 strips suffixes, 4 appends "...", 8 appends
   to the items already there; each item's file goes into `items` under the
   item id's text. */
QOR_API void jmenu_enumerate_path(t_jmenu *menu, t_jcommand *command, int16_t folder, qlong flags,
                                  qlong (*filter)(uint32_t, const char *, int16_t),
                                  qlong typeflags, hashtab *items, void *ignored);

/* Reads the commands, menus and colours of an interface definition file
   ("TEXT" or "JSON"): -1 when it can't be found, the read's error, or 0. */
QOR_API qerr jmenu_interface_fromfile(const char *name, int16_t path);
/* Runs the command of that id for the window inside a user-interface
   event context: 0, or -1 for an unknown id or no receiver. */
QOR_API qlong jmenu_process(qlong id, object *window);
/* The window a command is being carried out for, else null. */
QOR_API object *jmenu_gettargetwind(void);

/* States: 0, or -1 for an unknown command. */
QOR_API qlong jmenu_command_enable(symbol *name, qlong enabled);
QOR_API qlong jmenu_command_enableall_fortarget(symbol *target, qlong enabled);
QOR_API qlong jmenu_command_setstate(symbol *name, qlong state);
QOR_API qlong jmenu_command_getstate(symbol *name);
/* Asks each command's receiver "updatecommand" for its enable state. */
QOR_API void jm_update(void);

QOR_END_DECLS

#endif
