/*
** styles/colors/jcolor.h
** The named interface colours: a table from name to an on colour and, for
** most, an off colour, with a label and a category; the colour-entry
** dictionaries of theme files and of the interface definition; and the
** notifier that tells attached objects a colour changed. Main thread only.
*/
#pragma once

#include "qor/colors.h"

extern "C" {

/* One named colour. Bit 0 of `flags` set: no off colour. */
struct t_jcolor {
    symbol *id;
    jrgba oncolor;
    jrgba offcolor;
    qlong flags;
    symbol *label;    /* null when none */
    symbol *category; /* null when none */
};

/* Makes the table and its notifier; a second call does nothing. Colours
   are plain records in a sorted table rather than objects of their own:
   nothing sends them messages, and a record costs one lookup. */
void jcolor_initclass();
/* The colour of that name, or null. */
t_jcolor *jcolor_lookup(symbol *id);
/* Stores a new colour under `id`, replacing an earlier one. */
t_jcolor *jcolor_new(symbol *id, const jrgba *oncolor, const jrgba *offcolor, qlong flags,
                     symbol *label, symbol *category);
/* Changes a known colour (nothing for an unknown one) and tells the
   attached objects. */
void jcolor_setcolor(symbol *id, const jrgba *on, const jrgba *off);
/* Applies one colour entry ("id", "oncolor", "offcolor", "flags",
   "label", "category"); an entry without "id" is ignored. */
void jcolor_fromdictionary(dictionary *entry);
/* A new colour entry of the colour, the caller's. */
dictionary *jcolor_todictionary(const t_jcolor *color);
/* Numbers to a colour: floats as they are, other atoms as n/255; three
   atoms give alpha 1; fewer than three give opaque black. */
void jcolor_atoms2color(qlong count, const atom *atoms, jrgba *out);
/* The names of every colour (a new array the caller frees), sorted by
   their bytes. */
qerr jcolor_getnames(qlong *count, symbol ***ids);
/* The object that notifies a change: a null message with the colour's
   name as data. Attach to it with object_attach_byptr_register in "nobox". */
object *jcolor_notifier();

} // extern "C"

namespace qor {

/* Forgets every colour (tests). */
void jcolor_clear();

} // namespace qor
