/*
** patcher/undo/moniker.h
** Monikers: read-only dictionaries naming a box ("jbox", "id", and
** "isfirstin" for the object a box holds), a patch line ("jpatchline",
** "box1", "outletnum", "box2", "inletnum") or a patcher ("jpatcher",
** "id") by ids that survive deletion and re-creation. Whoever holds a
** moniker frees it.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* A new moniker for the box, held object, line or patcher; null when the
   patcher or the object is null or the object has no id. */
object *jpatcher_monikerforobject(object *p, object *x);
/* What the moniker names in p, or null; anything that is no dictionary
   is answered unchanged. */
object *jpatcher_objectformoniker(object *p, object *thing);
/* 1 when a and b name the same box or the same line. */
qlong jpatcher_comparemonikers(object *p, object *a, object *b);
/* 1 when two atoms (box ids or monikers) name the same box. */
qlong jpatcher_compareboxatoms(object *p, atom *a, atom *b);

} // extern "C"

namespace qor {

/* True when x is a dictionary, the form every moniker has. */
bool moniker_is(object *x);

} // namespace qor
