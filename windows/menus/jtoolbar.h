/*
** windows/menus/jtoolbar.h
** The toolbar model read from the interface definition: toolbars as
** ordered item names with their flags, toolbar groups naming a toolbar for
** each side, the control definitions of custom items, command groups, and
** the menu bar's menus. Records until the drawn toolbars and menu bar use
** them. Main thread only.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

#include <string>
#include <vector>

namespace qor {

struct ToolbarRecord {
    symbol *name;
    std::vector<symbol *> items;
    qlong flags;
};

/* Sides: 0 bottom, 1 top, 2 left, 3 right; null for none. */
struct ToolbarGroupRecord {
    symbol *name;
    symbol *sides[4];
};

struct ControlRecord {
    symbol *name, *label, *classname, *updatemessage, *target, *enabler, *extra, *color;
    qlong length, minlength, flags;
    double initial, min, max;
};

struct MenubarRecord {
    symbol *name;
    std::vector<symbol *> menus;
};

/* Each reads one entry of its section; a later entry of the same id
   replaces the earlier one. Entries without what they need are skipped. */
void jtoolbar_fromdictionary(dictionary *d);
void jtoolbargroup_fromdictionary(dictionary *d);
void jcontrol_fromdictionary(dictionary *d);
void jcommandgroup_fromdictionary(dictionary *d);
void jmenubar_fromdictionary(dictionary *d);

const ToolbarRecord *jtoolbar_lookup(symbol *name);
const ToolbarGroupRecord *jtoolbargroup_lookup(symbol *name);
const ControlRecord *jcontrol_lookup(symbol *name);
const MenubarRecord *jmenubar_current();
/* 1 when the group exists and lists the command, else 0. */
qlong jcommandgroup_contains(symbol *group, symbol *command);

/* The flags of a toolbar: false when there is no such toolbar. */
bool jtoolbar_getflags(symbol *name, qlong *flags);

/* Forgets every record (tests). */
void jtoolbar_clearall();

} // namespace qor
