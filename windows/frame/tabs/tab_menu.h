/*
** windows/frame/tabs/tab_menu.h
** The tab menu: the interface menu "tab_actionmenu" turned into the menu
** of a window's documentation tab ("?"), and the command of the item
** chosen carried out for the view. The patcher view's "tabmenu" and
** "tabmenu_result" reach these. Main thread only.
**
** The menu (`void *menu`) is a std::vector<qor::PopupItem> (the pop-up
** menus' item list, windows/menus/jmenu_popup.h) that the caller owns and
** pops up through the menus' responder.
**
** An enumerating command of "tab_actionmenu" is sent its enumeration
** message as (view, object **list, symbol **header): the view answers a
** linklist (owning its items) of dictionaries, each with the symbols
** "name", "kind" and optionally "altname" and "title", and optionally a
** header shown above them. Each dictionary is the object the command is
** sent with when its item is chosen; the list comes back through
** `outList` and lives until the caller frees it with object_free, after
** the chosen item has been carried out. When two commands enumerate, the
** lists come back together in one owning linklist.
*/
#pragma once

#include "windows/menus/jmenu_record.h"

#include "qor/types.h"

#include <vector>

/* An entry of the menu, by item id minus 1: the object the command is
   sent with (or null), and the command (null for a separator or a
   header). The table grows with the menu: any number of entries. */
struct TabMenuEntry {
    object *argument;
    t_jcommand *command;
};

/* Refilled by each tabmenu_popup. */
extern std::vector<TabMenuEntry> s_tabmenu_items;

extern "C" {

/* Fills the menu from "tab_actionmenu" for the view; name is not read.
   An enumerating command is asked once, where its first item stands;
   one that has listed no item in the model's menu yet comes after the
   menu's items.
   *outList is cleared first, then holds the enumerations' list, if any.
   Without the menu "tab_actionmenu" the menu stays empty. */
void tabmenu_popup(object *view, symbol *name, void *menu, void **outList);
/* Sends the view the command of item id (typed, with the entry's object
   as its one atom when it has one). name and menu are not read; an id
   that names no command does nothing. */
void tabmenu_result(object *view, symbol *name, void *menu, long id);

} // extern "C"
