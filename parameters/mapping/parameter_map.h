/*
** parameters/mapping/parameter_map.h
** The mapping table of a top-level patcher in its least form: for each
** source type ("midi", "key"), each parameter's one mapping, kept in the
** table form a document stores under "parameter_map". Sources, events
** and the mappings window come with the parameter layer.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;
struct _jrgb;

extern "C" {

/* A mapping given with names ("srctype", "srcname", "dstname" and its
   settings) made, replacing the parameter's mapping of that type; an
   error code, -1 when a name is missing. */
qerr parameter_map_docreate_direct(object *patcher, struct _dictionary *mapping);
/* The mapping of that type and parameter deleted; -1 when there is none. */
qerr parameter_map_dodelete_direct(object *patcher, struct _dictionary *mapping);
/* The old mapping deleted and the new one made; -1 when the old is not
   there (nothing changes) or the new one lacks a name. */
qerr parameter_map_doupdate_direct(object *patcher, struct _dictionary *oldmapping,
                                   struct _dictionary *newmapping);
/* The table form under "parameter_map"; nothing for an empty table. */
qerr parameter_map_appendtodictionary(object *patcher, struct _dictionary *d);
/* Replaces the table with the "parameter_map" of d (nothing without one);
   with only_existing, parameters the patcher's hub lacks are skipped. */
qerr parameter_map_fromdictionary_direct(object *patcher, struct _dictionary *d,
                                         qlong only_existing);
/* 1 when the parameter has a mapping of the type. */
qlong parameter_map_ismapped(object *patcher, symbol *srctype, symbol *name);

/* The mapping mode of the top-level patcher: 1 while it is on. srctype
   receives the type being mapped (the empty symbol when off), colour that
   type's colour; either may be null. */
qlong parameter_map_ismapping(object *patcher, symbol **srctype, struct _jrgb *colour);
/* Turns the mode on for a type ("midi" or "key": the types this least
   form knows; any other is refused with -1) or off, and tells every view
   of the top-level patcher and its subpatchers with "mappingenabled" (on,
   type, colour; red when turning off). */
qerr parameter_map_mappingenabled(object *patcher, symbol *srctype, qlong on);
/* Deletes the parameter's mapping of the type as one undo step of the
   top-level patcher's controller: -1 without a table, QERR_GENERIC when
   the parameter has no such mapping. */
qerr parameter_map_deletemap_forsource(object *patcher, symbol *srctype, symbol *name);

} // extern "C"
