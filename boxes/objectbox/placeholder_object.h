/*
** boxes/objectbox/placeholder_object.h
** The placeholder object ("jbogus", box namespace): what an object box
** holds when its text makes nothing, so that the box keeps its lines.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Makes the class, and the placeholder box's; once. */
void jbogus_initclass(void);
/* The help name of the class the holding box asked for: the first word of
   its text, through the object-name table; "jbogus" without one. name
   holds at least 256 bytes. */
void jbogus_helpname(object *x, char *name);
/* A new placeholder object with no inlets or outlets; null without memory. */
object *jbogus_new(void);
/* True for an object of the placeholder class. */
bool jbogus_is(object *x);
/* Grows the placeholder held by the box until inlet (outlet) index exists
   and answers that inlet (outlet); null when the box holds no placeholder
   or the index is negative or too large. */
void *jbogus_makeinlet(object *box, qlong index);
void *jbogus_makeoutlet(object *box, qlong index);

} // extern "C"
