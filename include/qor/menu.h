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
/* The toolkit's standard command id of an edit command ("cut" 4099,
   "copy" 4100, "paste" 4101, "selectall" 4102, "undo" 4104, "redo" 4105),
   0 for any other. */
QOR_API qlong jmenu_jucecommandid(symbol *command);
/* A fixed id for the command: 0, or -1 when it is unknown or the id taken. */
QOR_API qlong jmenu_command_setid(symbol *name, qlong id);

/* A menu of the named commands, earlier menus (as submenus) and "-"
   (separators), in the order given. */
QOR_API t_jmenu *jmenu_new(symbol *name, symbol *label, symbol *enabler, symbol *defaultcommand,
                           qlong flags, qlong count, atom *atoms);
QOR_API void jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, t_jcommand *command);
QOR_API void jmenu_addseparator(t_jmenu *menu);
/* Appends an item made elsewhere (it leaves the menu it was in) with the
   text, kept to 511 bytes. */
QOR_API void jmenu_appenditem(t_jmenu *menu, t_jmenuitem *item, const char *text);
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
                                  qlong typeflags, hashtab *items, void *prefix);

/* Enumerated items from a callback: for index 0, 1, ... it fills a text
   of 512 bytes and its data until it answers 0; each other answer
   appends an item, and its data (never freed) goes into `items` under
   the item id's text. The command's earlier items in the menu go first. */
QOR_API void jmenu_enumerate_data(t_jmenu *menu, t_jcommand *command, void *unused,
                                  qlong (*callback)(qlong index, void *arg, char *text,
                                                    void **data),
                                  void *arg, hashtab *items);
/* The file behind an item of jmenu_enumerate_path's table (the name
   buffer holds PATH_FILENAME_MAX bytes; data answers null): 0, the
   table's error when the id is not there, or another error for an item
   that is not a file. */
QOR_API qerr jmenu_enumerate_getfile(hashtab *items, qlong id, uint32_t *type, char *name,
                                     int16_t *path, void **data);

/* Pops up the texts over the window of the object: "-" is a separator, a
   text beginning with "(" a disabled item of the rest. The index of the
   text chosen, or -1 when none was or the object has no window. */
QOR_API qlong jmenu_proxy_popup(qlong count, symbol **texts, object *x, qlong sx, qlong sy);

/* Reading a menu's items and their commands, for menus built elsewhere
   from the interface definition (a box's action menu). Items count from
   0; past the end, null. Kinds: 1 a command, 2 a submenu, 3 a
   separator, 0 for null. An item's id is the one the menu bar runs it
   by. */
QOR_API t_jmenuitem *jmenu_getitem(t_jmenu *menu, qlong index);
QOR_API qlong jmenuitem_getkind(t_jmenuitem *item);
QOR_API t_jcommand *jmenuitem_getcommand(t_jmenuitem *item);
QOR_API qlong jmenuitem_getid(t_jmenuitem *item);
/* The item's check mark into *checked. */
QOR_API void jmenuitem_getcheck(t_jmenuitem *item, qlong *checked);
/* The command of an id, or null. */
QOR_API t_jcommand *jcommand_fromid(qlong id);
/* A command's name (also the selector it sends), label, target ("qor",
   "window", "owner" or a bound name), enumeration message (the empty
   symbol for a plain command) and flag bits: 8 its items go into a
   submenu of their own, 0x200 a section header, 0x2000 the receiver
   fills a pop-up menu itself. The empty symbol (0 for flags) for null. */
QOR_API symbol *jcommand_getname(t_jcommand *command);
QOR_API symbol *jcommand_getlabel(t_jcommand *command);
QOR_API symbol *jcommand_gettarget(t_jcommand *command);
QOR_API symbol *jcommand_getenummsg(t_jcommand *command);
QOR_API qlong jcommand_getflags(t_jcommand *command);
/* The receiver's "updatecommand" answer for the command, 1 or 0; -1
   when there is no receiver (`owner` for the target "owner"), it has no
   such method or does not know. */
QOR_API qlong jcommand_getenable(t_jcommand *command, object *owner);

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
/* 0 with the command's check state in *state, or -1 for an unknown
   command (or no place for the state). */
QOR_API qlong jmenu_command_getstate(symbol *name, qlong *state);
/* Every item of the command shows the text, or its inverse label
   (inverted non-zero) or label, until the next update: 0, or -1 for an
   unknown command. */
QOR_API qlong jmenu_command_settext(symbol *name, const char *text);
QOR_API qlong jmenu_command_invert(symbol *name, qlong inverted);
/* Updates the menu's items for the target (the object answering for
   commands of the target "owner") before the menu shows. */
QOR_API void jmenu_update(t_jmenu *menu, object *target);
/* Tells the menu bar that command states changed, so that it shows them
   again; nothing while a bar menu is being updated before it opens, or
   before there is a menu bar model. */
QOR_API void jm_update(void);

QOR_END_DECLS

#endif
