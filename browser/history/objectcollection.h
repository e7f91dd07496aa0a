/*
** browser/history/objectcollection.h
** Object collections: for a class namespace and box class ("box|newobj"),
** named lists of the texts the user made boxes from, newest first, each
** text once; "recent" keeps the last 20, "favorite" and other names grow.
** Kept under "objectcollection" in the simple preferences.
*/
#pragma once

#include "qor/history.h"
#include "qor/types.h"

extern "C" {

/* Interns the list names, makes the table and restores the stored lists. */
void objectcollection_initclass(void);
/* objectcollection_addtext and _addobject (qor/history.h): a change
   schedules one save, a text already first changes nothing. */
/* The list's texts, newest first, into out (up to max); answers how many
   the list holds. */
qlong objectcollection_gettexts(symbol *name_space, symbol *boxclass, symbol *list, symbol **out,
                                qlong max);
/* Forgets every collection; for tests. */
void objectcollection_clear(void);

} // extern "C"

namespace qor::history {

/* Stores every collection under "objectcollection" in the simple
   preferences, replacing what was there: what the scheduled save runs. */
void objectcollection_save(void);
/* True while a save is scheduled and has not run. */
bool objectcollection_savepending(void);
/* Makes the collections stored under "objectcollection" again. */
void objectcollection_restore(void);

} // namespace qor::history
