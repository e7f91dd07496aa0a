/*
** boxes/boxes_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

extern "C" {

void boxes_initclasses();
/* The object box class ("newobj"), made once. */
void jnewobj_initclass(void);

} // extern "C"

namespace qor {

/* The fresh-box flag of the object box: set while the box makes the
   object from its text, so that the new object learns its box. */
void freshbox_set(bool fresh);
/* Reads and clears the flag. */
bool freshbox_take();

/* What the patcher reads of boxes and lines (box_services.cpp). */
symbol *box_id(object *box);
void box_setid(object *box, symbol *id);
symbol *box_varname(object *box);
/* The object a box holds, or the box itself (also for any object that is
   no box). */
object *box_object(object *box);
qlong *box_mark(object *box);
/* The saved text atoms of an object box, read in place; 0 and null when
   it keeps none. */
void box_savedtext(object *box, qlong *argc, atom **argv);
uint8_t box_redraw_spooled(object *box);
// Lays out a box whose layout waited for its patcher's first view.
void box_update_before_vis(object *box);
void line_ends(object *line, object **box1, qlong *outlet, object **box2, qlong *inlet);
void line_update(object *line);
uint8_t *line_mark(object *line);
bool line_joins(object *line, void *inlet_or_outlet);

} // namespace qor
