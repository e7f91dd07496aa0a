/*
** browser/history/objectcollection.h
** Object collections: for a class namespace and box class ("box|newobj"),
** named lists of the texts the user made boxes from, newest first, each
** text once; "recent" keeps the last 20. Kept in memory for the run; the
** preference store does not hold them yet.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Adds text to the front of the list (moving it when present); the empty
   text, a key over 255 characters and null arguments are ignored. */
void objectcollection_addtext(symbol *name_space, symbol *boxclass, symbol *list, const char *text);
/* The list's texts, newest first, into out (up to max); answers how many
   the list holds. */
qlong objectcollection_gettexts(symbol *name_space, symbol *boxclass, symbol *list, symbol **out,
                                qlong max);
/* Forgets every collection; for tests. */
void objectcollection_clear(void);

} // extern "C"
