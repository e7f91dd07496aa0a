/*
** windows/menus/jmenu_record.h
** The records of the command model: a command (a named message and the
** receiver that gets it, with its enable and check state), a menu that
** holds items, and an item that shows a command or an enumerated entry
** under a numeric id. There is no menu bar: the model answers by name
** and id. Each menu owns one native menu record, kept in step with its
** items, which the menu bar and the pop-ups show.
*/
#pragma once

#include "windows/menubar/jm_record.h"

#include "qor/linklist.h"
#include "qor/menu.h"
#include "qor/types.h"

#include <cstdint>

struct t_jmenu;

/* The key a command is reached by: kind 0 none, 1 a key, 2 a function
   key; modifiers 1 shift, 2 alt, 4 ctrl (the command key is implied). */
struct t_jshortcut {
    qlong key;
    int16_t kind;
    int16_t fkey;
    int16_t modifiers;
    int16_t vkey;
};

/* Command flag bits the model itself acts on. */
enum {
    JCOMMAND_TOGGLE = 1,         /* the message carries the new check state */
    JCOMMAND_NOOPTIONSDIRTY = 2, /* no "optionsdirty" after a toggle */
    JCOMMAND_ENUMSUBMENU = 8,    /* enumerated items go into a submenu */
    JCOMMAND_CHECKED = 0x10,     /* checked at creation */
    JCOMMAND_SECTION = 0x200     /* shown as a section header */
};

struct _jcommand {
    object c_ob;
    symbol *c_name; /* also the selector it sends */
    symbol *c_label;
    symbol *c_target; /* "qor", "window", "owner" or a bound name */
    symbol *c_invmsg;
    symbol *c_invlabel;
    symbol *c_enummsg; /* non-empty: an enumerating command */
    symbol *c_enumtarget;
    symbol *c_icon;
    symbol *c_downicon;
    symbol *c_downcaption;
    symbol *c_caption;
    symbol *c_cluename;
    symbol *c_color;
    qlong c_flags;
    t_jshortcut c_shortcut;
    qlong c_state;   /* check state */
    qlong c_enabled; /* enable state, kept for every item of the command */
    char c_navkey;
    qlong c_id;              /* the id it was last entered under */
    linklist *c_references;  /* menus showing plain items of it */
    linklist *c_enummenus;   /* menus it enumerates into; null when plain */
    linklist *c_pathwatchers; /* watchers of folders it lists; null until one */
};
typedef struct _jcommand t_jcommand;

enum { JMENUITEM_COMMAND = 1, JMENUITEM_SUBMENU = 2, JMENUITEM_SEPARATOR = 3 };
/* A placeholder or submenu holder that survives clearing enumerated items. */
enum { JMENUITEM_HOLDER = 1 };

struct t_jmenuitem {
    object i_ob;
    qlong i_kind;
    t_jmenu *i_parent;
    t_jmenu *i_submenu;
    t_jcommand *i_command;
    qlong i_id;
    qlong i_enabled;
    qlong i_checked;
    symbol *i_text; /* what the item shows */
    char i_textchanged; /* shows other than its command's label until the next update */
    char i_flags; /* JMENUITEM_HOLDER */
    t_jshortcut i_shortcut; /* copied from the command */
    int16_t i_index; /* 1-based position in its menu and its native menu */
    t_jm *i_native;  /* its native item (not the shared separator's), owned by the native menu */
    qlong i_value;   /* the caller's value of an enumerated item */
    object *i_data;  /* an object the caller keeps with the item */
};

struct t_jmenu {
    object m_ob;
    symbol *m_name;
    symbol *m_label;
    symbol *m_enabler;
    symbol *m_defaultcommand;
    symbol *m_icon;
    symbol *m_downicon;
    symbol *m_caption;
    symbol *m_downcaption;
    char m_navkey;
    linklist *m_items; /* in order, separators included */
    qlong m_flags; /* JMENU_ENUMERATED, JMENU_FOLDER; 4 and 8 for toolbars */
    t_jm *m_native; /* owned; its reference is the menu */
};

/* The menu bar of the interface definition: its menus in bar order. */
struct t_jmenubar {
    object b_ob;
    symbol *b_name;
    linklist *b_menus; /* t_jmenu, not owned */
};

enum { JMENU_ENUMERATED = 1, JMENU_FOLDER = 2, JMENU_TOOLBARHOLD = 4, JMENU_TOOLBARNOPOPUP = 8 };
