/*
** patcher/patchers/patcher_project.h
** A top-level patcher and its project: the project it takes when it is
** made, what it tells the project once it exists, and a frozen device's
** files going into the project.
*/
#pragma once

#include "qor/types.h"

struct jpatcher;
struct _dictionary;

extern "C" {

/* Stores the patcher's volume in its extension ("vol": its collective's,
   else its folder) and sends the project "parentpatcher_changed". */
void jpatcher_parentpatcher_changed(object *p, object *project);
/* A frozen device's files go into the project of its top-level patcher,
   which is then told where it lives; nothing without either. */
void jpatcher_unfreeze(object *p);
/* Whether the patcher may be saved ("cansave" is read-only to messages):
   a device once unfrozen may. */
void jpatcher_setcansave(object *p, qlong on);

} // extern "C"

namespace qor {

// While a top-level patcher is made: the project of the current event,
// or for a device a new one it owns, before its document is applied.
void patcher_takeproject(jpatcher *x, struct _dictionary *document);
// Once it is made: the project learns of the patcher, and a device takes
// its file name and volume.
void patcher_tellproject(jpatcher *x);

} // namespace qor
