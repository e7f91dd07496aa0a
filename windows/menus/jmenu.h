/*
** windows/menus/jmenu.h
** The command model: commands by name and id, menus of items, enumerated
** items that a receiver lists on demand, processing a chosen id, and the
** enable and check state of commands. Main thread only.
*/
#pragma once

#include "windows/menus/jmenu_record.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/types.h"

extern "C" {

/* The classes and tables; once, later calls do nothing. */
void jmenu_init();

/* Frees every command, menu and item and starts the ids again: the model
   as jmenu_init left it, for starting over from another definition. */
void jmenu_clear();

/* Commands. jcommand_new replaces an earlier command of the same name
   (and logs it). The shortcut text follows jmenu_parseshortcut. */
t_jcommand *jcommand_new(symbol *name, symbol *label, symbol *target, symbol *enumtarget,
                         symbol *enummsg, symbol *invmsg, symbol *invlabel, symbol *shortcut,
                         qlong flags, symbol *navkey, symbol *icon, symbol *downicon,
                         symbol *caption, symbol *downcaption, symbol *cluename, symbol *color);
void jmenu_parseshortcut(const char *text, t_jshortcut *shortcut);
/* Frees a command that no menu shows any more: its name and ids leave the
   tables, so a later command may take the name. */
void jcommand_free(t_jcommand *command);
object *jcommand_lookup(symbol *name);
t_jcommand *jcommand_fromid(qlong id);
t_jmenuitem *jmenuitem_fromid(qlong id);
/* Gives the command a fixed id unless it is unknown or the id is taken:
   0, else -1. */
qlong jmenu_command_setid(symbol *name, qlong id);

/* Menus and items. jmenu_new appends the named commands, earlier menus
   (as submenus) and "-" (separators) in order. */
object *jmenu_lookup(symbol *name);
t_jmenu *jmenu_new(symbol *name, symbol *label, symbol *enabler, symbol *defaultcommand,
                   qlong flags, qlong count, atom *atoms);
t_jmenuitem *jmenu_add(t_jmenu *menu, t_jcommand *command);
void jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, t_jcommand *command);
void jmenu_addseparator(t_jmenu *menu);
/* Appends an item made elsewhere (it leaves the menu it was in) with the
   text, kept to 511 bytes; a separator item shows "-". */
void jmenu_appenditem(t_jmenu *menu, t_jmenuitem *item, const char *text);
/* One enumerated item; answers its id and, when asked, the item. */
qlong jmenu_addenum(t_jmenu *menu, t_jcommand *command, const char *text);
qlong jmenu_addenum2(t_jmenu *menu, t_jcommand *command, const char *text, t_jmenuitem **item);
qlong jmenu_addenum3(t_jmenu *menu, t_jcommand *command, const char *text, t_jmenuitem **item,
                     qlong enabled);
/* The command's items in that menu, or in every menu it is in. */
void jmenu_clearenums(t_jmenu *menu, t_jcommand *command);
/* Lists the enumerating command's items again, in that menu or in every
   menu it enumerates into; `owner` is bound to "owner" meanwhile.
   Nothing while updates are suspended. */
void jmenu_command_invalidate(symbol *command, t_jmenu *menu, object *owner);
/* Lists again every enumerating command with items in the menu. */
void jmenu_invalidate(t_jmenu *menu, object *owner);
/* Fills the menu through the command's enumeration target (into a
   submenu of its own for flag 8); nothing into a menu made by a listing.
   Without a target, one placeholder item "standin". */
void jmenu_enumerate(t_jmenu *menu, t_jcommand *command);

/* Clearing. One item, when it shows the command: a submenu item goes
   with its submenu's items of the command; a holder keeps its place and
   loses its submenu. jmenu_clearcommands also takes the menu out of the
   command's references; jmenu_clearitems empties the menu. */
void jmenuitem_clear(t_jmenuitem *item, t_jcommand *command, t_jmenu *menu, qlong renumber);
void jmenu_clearcommands(t_jmenu *menu, t_jcommand *command);
void jmenu_clearitems(t_jmenu *menu);
/* Frees the menu, its items and its native menu; its name leaves the
   table. */
void jmenu_free(t_jmenu *menu);
/* Carries out the item at the 1-based index: 0, or -1 when there is no
   such item or no receiver. */
qlong jmenu_processitem(t_jmenu *menu, qlong index, object *window);
/* Carries out the command for the window as the item of that id (which
   may be in no menu) would. */
qlong jmenu_command_process(t_jcommand *command, qlong id, object *window);

/* The menu bar: the named menus placed in the native bar in list order
   at the position; jmenu_startup installs the bar again once the event
   pump runs. */
t_jmenubar *jmenubar_new(symbol *name, qlong position, qlong count, atom *atoms);
void jmenubar_addmenu(t_jmenubar *bar, t_jmenu *menu, qlong position);
void jmenu_startup();
/* File > New: an untitled patcher shown in a window of its own. */
object *jmenu_newpatcher();
/* Packages came or went: the packages' Extras are listed again. */
void extras_update();

/* Shortcuts: a new text for the command (empty removes it), and the
   item's copy given to its native item. */
void jcommand_setshortcut(t_jcommand *command, const char *text);
void jmenuitem_setshortcut(t_jmenuitem *item);

/* Fills the submenu of that name (made with the label and added to the
   menu when there is none) with the folder's files that the filter keeps
   (answers 0); `record` hears each item id with its file. */
void jmenu_enumerate_folder(t_jmenu *menu, t_jcommand *command, symbol *name, const char *label,
                            int16_t path, qlong (*filter)(uint32_t, const char *, int16_t),
                            void (*record)(void *, qlong, const char *, int16_t), void *context);

/* Enumerated items from a callback: for index 0, 1, ... it fills a text
   of 512 bytes and its data until it answers 0; each other answer
   appends an item, and its data (never freed) goes into `items` under
   the item id's text. The command's earlier items in the menu go first. */
void jmenu_enumerate_data(t_jmenu *menu, t_jcommand *command, void *unused,
                          qlong (*callback)(qlong index, void *arg, char *text, void **data),
                          void *arg, hashtab *items);
/* The file of a folder listing's item (the name buffer holds
   PATH_FILENAME_MAX bytes; data answers null): 0, the table's error when
   the id is not there, or QERR_GENERIC for an item that is not a file. */
qerr jmenu_enumerate_getfile(hashtab *items, qlong id, uint32_t *type, char *name,
                             int16_t *path, void **data);
/* The same for the first item showing a file of that name; -1 when none. */
qerr jmenu_enumerate_getfilebyname(hashtab *items, symbol *name, uint32_t *type, char *buffer,
                                   int16_t *path, void **data);

/* Runs the command of that id for the window: 0, or -1 when no command
   has the id or no receiver is found. */
qlong jmenu_process(qlong id, object *window);
/* The window a command is being carried out for, else null. */
object *jmenu_gettargetwind();
void jmenu_settargetwind(object *window);
void jmenu_cleartargetwind(object *window);

/* States: 0, or -1 for an unknown command. */
qlong jmenu_command_enable(symbol *name, qlong enabled);
qlong jmenu_command_enableall_fortarget(symbol *target, qlong enabled);
qlong jmenu_command_setstate(symbol *name, qlong state);
/* 0 with the command's check state in *state, or -1 for an unknown
   command (or no place for the state). */
qlong jmenu_command_getstate(symbol *name, qlong *state);
/* Every item of the command shows the text (kept to 511 bytes), or its
   inverse label (inverted non-zero) or label, until the next update
   pass: 0, or -1 for an unknown command. */
qlong jmenu_command_settext(symbol *name, const char *text);
qlong jmenu_command_invert(symbol *name, qlong inverted);
/* The enabled state of every item of the command in the menus that
   show it: 0, or -1 without a command. */
qlong jcommand_enable(t_jcommand *command, qlong enabled);
void jmenuitem_enable(t_jmenuitem *item, qlong enabled);
/* The check mark of the item's native item into *checked. */
void jmenuitem_getcheck(t_jmenuitem *item, qlong *checked);
/* The item at the 1-based index of the menu. */
void jmenu_checkitem(t_jmenu *menu, qlong index, qlong checked);
void jmenu_enableitem(t_jmenu *menu, qlong index, qlong enabled);
/* Suspends (non-zero) or resumes update passes and state changes. */
void jmenu_inhibitupdates(qlong suspended);
/* The receiver's "updatecommand" answer for the command, 1 or 0; -1
   when there is no receiver (`owner` for the target "owner") or it has
   no such method or does not know. */
qlong jcommand_getenable(t_jcommand *command, object *owner);
/* Updates the menu's items for the target before the menu shows: item
   enable states, changed texts back to labels, submenus by their
   enabler. The owner of a window a menu pops up over answers instead
   while it is up. */
void jmenu_update(t_jmenu *menu, object *target);
/* Shows the hover help of the command with that item id in the clue
   window: the clue table's entry under "commands" for the command's clue
   name (its name when that is empty); without an entry the window is
   cleared. */
void jmenu_showcmdclue(qlong id);
/* The same for a command; the entry's empty text gives way to the
   fallback (may be null), then to the command's label. */
void jcommand_showclue(t_jcommand *command, const char *fallback);
/* Set while jmenu_process carries out a command. */
extern char s_jmenu_inprocess;

/* The interface definition: reads the commands of a JSON or text file
   of that name in that folder. -1 when the file can't be found, the
   read's error when it is not a dictionary, 0 otherwise (a file of any
   other type is ignored). */
qerr jmenu_interface_fromfile(const char *name, int16_t path);
qerr jmenu_interface_fromdictionary(dictionary *interface);
/* Reads the file as JSON, whatever its type (the same answers). */
qerr jmenu_interface_fromjsonfile(const char *name, int16_t path);
/* The interface dictionary last read, or null. */
dictionary *jmenu_interface_getdictionary();

} // extern "C"

namespace qor {

/* Item and native item in step: the text (changed until the next update
   when `changed`), the enabled state, the check mark and the submenu. */
void jmenuitem_settext(t_jmenuitem *item, symbol *text, bool changed);
void jmenuitem_setenabled(t_jmenuitem *item, qlong enabled);
void jmenuitem_setchecked(t_jmenuitem *item, qlong checked);
void jmenuitem_setsubmenu(t_jmenuitem *item, t_jmenu *submenu);
/* A submenu item (kind 2) opening the submenu, not yet in a menu. */
t_jmenuitem *jmenuitem_newsubmenu(t_jmenu *submenu, t_jcommand *command);
/* Takes the item out of the menu and its native item with it (nothing
   when it is not there); the indexes follow with jmenu_renumber. */
void jmenu_removeitem(t_jmenu *menu, t_jmenuitem *item);
void jmenu_renumber(t_jmenu *menu);
/* The fields a toolbar reads of a menu made from the interface file. */
void jmenu_setextras(t_jmenu *menu, symbol *icon, symbol *downicon, symbol *caption,
                     symbol *downcaption, symbol *navkey);
/* What freeing a menu record does (the class's free method). */
void jmenu_menufree(t_jmenu *menu);

/* The "menubar" section: a new bar, which becomes the current one. */
void jmenubar_fromdictionary(dictionary *d);
t_jmenubar *jmenubar_current();
/* A menu being freed leaves the bar's list. */
void jmenubar_forget(t_jmenu *menu);

/* Hands the model to the application's menu commands below. */
void jmenu_install_interface_hooks();
/* File > New and the packages' Extras, for the application object. */
void jmenu_install_extras_hooks();

} // namespace qor
