/*
** browser/owners/category_registry.h
** The registry of category owners: constructors by registration key,
** and one owner per key and class name space, made on first lookup and
** kept for the rest of the run.
*/
#pragma once

#include "browser/owners/category_owner.h"

#include "qor/types.h"

extern "C" {

/* Files the constructor under the key (a later one replaces it). */
void categoryowner_register(symbol *key, categoryowner_constructor make);

/* The owner for (key, name space): the one made before, else a new one
   from the key's constructor. Null for an unknown key, a constructor that
   answered null (asked again next time), or a combined name longer than
   255 characters. Builds the collection testers first when they are not
   built. */
object *categoryowner_lookup(symbol *key, symbol *name_space);

/* Registers every owner class in the browser's order, once. */
void browsercategories_initclass(void);

} // extern "C"
