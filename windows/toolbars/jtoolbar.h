/*
** windows/toolbars/jtoolbar.h
** The toolbar model read from the interface definition: toolbars as
** ordered items (each a command, a menu or a control of the model),
** toolbar groups naming a toolbar for each side, the control definitions
** custom items are made from, and command groups. An item carries out a
** click and answers its enable and check state. Main thread only.
*/
#pragma once

#include "windows/menus/jmenu_record.h"

#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/types.h"

#include <vector>

/* A custom item's definition ("controls" of the interface file). */
struct _jcontrol {
    object c_ob;
    symbol *c_name;
    symbol *c_label;
    symbol *c_classname; /* made in "nobox" for the toolbar item */
    symbol *c_updatemessage;
    symbol *c_target;
    symbol *c_extra;
    qlong c_length;
    qlong c_minlength;
    double c_initial;
    double c_min;
    double c_max;
    symbol *c_enabler;
    t_jcommand *c_enablercommand; /* found on first use */
    symbol *c_color;
    qlong c_flags;
};
typedef struct _jcontrol t_jcontrol;

/* One item of a toolbar: a command, else a menu (with its default
   command), else a control; an unresolved name has none of the three. */
struct _jtoolbaritem {
    object ti_ob;
    symbol *ti_name;
    t_jcommand *ti_command;
    t_jmenu *ti_menu;
    symbol *ti_dragrole; /* "object" */
    t_jcontrol *ti_control;
};
typedef struct _jtoolbaritem t_jtoolbaritem;

struct t_jtoolbar {
    object t_ob;
    symbol *t_name;
    linklist *t_items; /* t_jtoolbaritem, in order; owned */
    qlong t_flags;     /* bit 1 read by the patcher when its toolbar changes */
};

/* Sides 0 bottom, 1 top, 2 left, 3 right; null for none. */
struct t_jtoolbargroup {
    object g_ob;
    symbol *g_name;
    symbol *g_sides[4];
};

struct t_jcommandgroup {
    object g_ob;
    symbol *g_name;
    std::vector<symbol *> *g_commands;
};

extern "C" {

t_jtoolbar *jtoolbar_new(symbol *name, qlong count, atom *atoms);
/* 0, or -1 when no item could be made. */
qlong jtoolbar_appendcommand(t_jtoolbar *toolbar, symbol *name);
t_jtoolbaritem *jtoolbaritem_new(symbol *name);
t_jtoolbar *jtoolbar_lookup(symbol *name);
t_jtoolbargroup *jtoolbargroup_lookup(symbol *name);
t_jcontrol *jcontrol_lookup(symbol *name);
/* Calls the function with each item in order and the argument. */
void jtoolbar_funall(t_jtoolbar *toolbar, method fn, void *arg);
t_jtoolbargroup *jtoolbargroup_new(symbol *name, symbol *bottom, symbol *top, symbol *left,
                                   symbol *right);
t_jcommandgroup *jcommandgroup_new(symbol *name, qlong count, atom *atoms);
/* 1 when the group exists and lists the command, else 0. */
qlong jcommandgroup_contains(symbol *group, symbol *command);
/* A click: with menuclick a menu item's menu is listed again for the
   owner and pops up (unless its flag 8 says no); otherwise the command
   is carried out for the window. */
void jtoolbaritem_processclick(t_jtoolbaritem *item, object *window, object *owner,
                               qlong menuclick, qlong x, qlong y);
/* The command's state into *checked and its receiver's answer into
   *enabled (untouched when the receiver does not know); a control item
   answers through its enabler. Always 0. */
qlong jtoolbaritem_getstatus(t_jtoolbaritem *item, object *owner, qlong *checked,
                             qlong *enabled);

} // extern "C"

namespace qor {

/* The classes, once. */
void jtoolbar_initclasses();
/* Each reads one entry of its section; a later entry of the same id
   replaces the earlier one. Entries without what they need are skipped. */
void jtoolbar_fromdictionary(dictionary *d);
void jtoolbargroup_fromdictionary(dictionary *d);
void jcontrol_fromdictionary(dictionary *d);
void jcommandgroup_fromdictionary(dictionary *d);
/* The flags of a toolbar: false when there is no such toolbar. */
bool jtoolbar_getflags(symbol *name, qlong *flags);
/* Forgets every record (tests). */
void jtoolbar_clearall();
/* Finds every item's command, menu and control again by its name: the menu
   model's records an item pointed at are gone once the model is cleared,
   and a model read again has new ones. */
void jtoolbar_resolveall();

} // namespace qor
