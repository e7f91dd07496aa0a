/*
** objects/menubar/menubar_record.h
** The record of the "menubar" object, which replaces the program's menu
** bar with one a patch defines by script, and of "mbitem", one item of
** it. Menus are numbered from 1: 1 the application menu (About), 2 File,
** 3 Edit, 4 Window, 5 and up the object's own. Main thread only.
*/
#pragma once

#include "windows/menus/jmenu_record.h"

#include "qor/binbuf.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/types.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qor::menubar {

constexpr qlong kMinMenus = 4;
constexpr qlong kMaxMenus = 64;
constexpr qlong kFirstOwnMenu = 5; // menus below are the fixed ones
constexpr qlong kFileMenu = 2;
constexpr qlong kEditMenu = 3;
constexpr qlong kWindowMenu = 4;

// Option bits of the second creation argument.
enum : qlong { kHideOverdrive = 1, kHideResume = 2 };

struct MbItem {
    object ob;
    qlong menu;   // the menu number - 1
    qlong number; // what its menu's outlet sends when it is chosen
    symbol *text; // the label, marks taken off
    char shortcut; // 0: none
    char enabled;
    char temporary; // added by "append": never saved, shown in one build only
    char pending;   // a temporary item not shown yet
    t_jcommand *command; // made for it at its first showing; ours to free
};

struct MenuRecord {
    char inuse;
    std::vector<MbItem *> *items; // in the order they were defined
    symbol *name;  // its menu in the menu model
    symbol *title; // null: none
    t_jmenu *menu; // the model's menu of an own menu, made by "menutitle"
    void *outlet;
};

struct MenuBar {
    object ob;
    void *obex;
    qlong count;   // menus, 4 to 64
    qlong options; // kHideOverdrive, kHideResume
    MenuRecord menus[kMaxMenus];
    symbol *about;
    qlong open, newitem, saveas; // item numbers sent instead; 0 = none
    char close;   // Close enabled while shown
    char reading; // a script is being read
    char read;    // a script has been read
    char active;  // this bar is shown
    std::unordered_map<qlong, MbItem *> *table; // menu item id to item, while shown
    t_jmenubar *bar;   // the bar made for this object, while shown
    void *model;       // the system bar installed for it, while shown
    t_jmenu *windowmenu; // a copy of the window menu without the console, when made
};

/* The item classes and texts (menubar_item.cpp). */
MbItem *item_new(MenuBar *x, qlong menu, qlong number, qlong argc, atom *argv, bool temporary);
void item_free(MbItem *item);
/* The label of item text in script form: a leading "(" disables, "/" and a
   printable last character give the shortcut (at least three characters). */
void item_parse(const char *text, symbol **label, char *shortcut, char *enabled);
/* The script form of an item's text, as "item_parse" reads it. */
std::string item_scripttext(const MbItem *item);
/* Every item and own menu of the object goes, as at its creation. */
void menus_clear(MenuBar *x);

/* Showing and restoring (menubar_show.cpp). */
void show(MenuBar *x);
void restore(MenuBar *x);
/* An item appended while the bar is shown joins the live menu at once. */
void show_appended(MenuBar *x, MbItem *item);
/* The bar shows the items' states again. */
void refresh(MenuBar *x);
/* The model's menu of that number for "checkitem" and "enableitem" (1
   and 2: the bar's "customfilemenu" and "customeditmenu"), or null. */
t_jmenu *model_menu(MenuBar *x, qlong number);

/* The script and its saved form (menubar_script.cpp). */
void script_addmethods(qorclass *c);
void save_script(MenuBar *x, binbuf *b, bool creation);

/* The process-wide receiver (mbreceiver.cpp). */
void receiver_initclass();
void receiver_attach(MenuBar *x);
void receiver_detach(MenuBar *x);
MenuBar *receiver_client();

} // namespace qor::menubar
