/*
** qor/dictobj.h
** Dictionaries shared by name: a dictionary registered in the
** "dictionary" namespace is reached by every object that knows the name.
** Registering adds no reference; whoever made the dictionary holds the
** first, each retaining look-up adds one, and the last release frees the
** dictionary and ends its name.
*/
#ifndef QOR_DICTOBJ_H
#define QOR_DICTOBJ_H

#include "qor/dictionary.h"

QOR_BEGIN_DECLS

/* Registers d under *name; a null *name or the empty symbol gets a fresh
   unique name ("u" then nine digits), written back to *name. Answers the
   dictionary now registered under the name: d, or the dictionary that
   held the name already, in which case d is FREED, so go on with the
   result. Null when an object of another class holds the name (d is then
   freed too) or an argument is null. */
QOR_API dictionary *dictobj_register(dictionary *d, symbol **name);
/* Ends d's registration: QERR_NONE, or QERR_GENERIC while another
   registration still holds it. */
QOR_API qerr dictobj_unregister(dictionary *d);
/* The dictionary registered under name with one more reference for the
   caller (give it back with dictobj_release), or null. */
QOR_API dictionary *dictobj_findregistered_retain(symbol *name);
/* A new, unregistered deep copy of the dictionary registered under name,
   owned by the caller, or null. */
QOR_API dictionary *dictobj_findregistered_clone(symbol *name);
/* Drops one reference; the last frees the dictionary. */
QOR_API qerr dictobj_release(dictionary *d);
/* The name d is registered under, or null. */
QOR_API symbol *dictobj_namefromptr(dictionary *d);

QOR_END_DECLS

#endif
