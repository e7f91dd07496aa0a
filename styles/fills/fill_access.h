/*
** styles/fills/fill_access.h
** An object's current fill dictionary, for the fill attributes, the flat
** form and painting.
*/
#pragma once

#include "styles/fills/fills.h"

extern "C" {

/* The fill dictionary the attribute reads now (own or inherited), or
   null. The caller holds the object's attribute lock and uses the
   dictionary only while it holds it. */
dictionary *fill_getdictionary_locked(void *x, symbol *attrname);
/* The same with one retain added, so that it stays valid after the lock
   is let go, even when the fill is replaced; give it back with
   object_release. */
dictionary *fill_getdictionary_retained(void *x, symbol *attrname);

} // extern "C"
