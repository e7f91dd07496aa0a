/*
** parameters/mapping/parameter_map.h
** Mapping MIDI controls and computer keys onto parameters: the mapping
** record, copied by value, and the entry points of a top-level patcher's
** mapping table for the rest of the program. A table maps each source
** type ("midi", "key") to its mappings by parameter, each tying one
** control (its source name) to one parameter's long name.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

struct _dictionary;
struct _jrgb;
struct _linklist;

/* What kind of control made a mapping. */
enum _parameter_map_flags {
    PARAMETER_MAP_FLAGS_SWITCH = 1,     /* keys and notes: no exponent or steps */
    PARAMETER_MAP_FLAGS_CONTINUOUS = 2, /* sends values: relative modes apply */
};

/* One mapping. Records are plain memory (sysmem_newptr) and are copied
   by value; `last` is the pickup's previous input and is never stored. */
struct _parameter_mapinfo {
    object *patcher;
    symbol *srctype;
    symbol *srcname;
    symbol *dstname;
    double min;
    double zod;
    double scale;
    int64_t steps;
    uint32_t flags;
    char active;
    int32_t relative;
    int32_t trigger;
    int32_t pickup;
    double last;
};
typedef struct _parameter_mapinfo parameter_mapinfo;

/* The mapping table of a top-level patcher (parameter_map_record.h). */
struct _parameter_map;

extern "C" {

/* ---- records and their dictionaries ---- */

/* A new record with the defaults (min 0, zod 1, scale 1, active, the rest
   0) for the patcher; free with sysmem_freeptr. */
parameter_mapinfo *parameter_mapinfo_new(object *patcher);
/* The dictionary form of a record, names ("srctype", "dstname") only
   with with_names; settings at their defaults are left out. */
struct _dictionary *parameter_mapinfo_todictionary(const parameter_mapinfo *x, qlong with_names);
/* A new record from a dictionary; the type and parameter name from the
   arguments or else from the dictionary. Null when "srcname", the type or
   the name is missing. */
parameter_mapinfo *parameter_mapinfo_fromdictionary(object *patcher, symbol *srctype,
                                                    symbol *dstname, struct _dictionary *d);

/* ---- tables ---- */

/* Registers the table, source and registry classes and makes the
   registry; once. */
void parameter_map_init(void);
/* Registers a source type served by owner (which answers
   "getreadablename" and "setreadablename", perhaps "custommap" and
   "isequal") with its flags; -1, posted, when the type is taken or the
   arguments do not serve. The registry argument is not used. */
qerr parameter_map_global_doregister(object *registry, object *owner, symbol *srctype,
                                     qlong flags);
/* Makes the top-level patcher's table when it has none. */
void parameter_map_initpatcher(object *patcher);
/* The table of the patcher's top-level patcher, made with create when
   missing; null without a top-level patcher. */
struct _parameter_map *parameter_map_frompatcher(object *patcher, qlong create);

/* A mapping given with names ("srctype", "srcname", "dstname" and its
   settings) made, replacing the parameter's mapping of that type; -1 when
   a name is missing or the type is not registered. */
qerr parameter_map_docreate_direct(object *patcher, struct _dictionary *mapping);
/* The mapping of that type and parameter deleted; -1 when there is none. */
qerr parameter_map_dodelete_direct(object *patcher, struct _dictionary *mapping);
/* The old mapping's settings replaced by the new one's; -1 when the old
   is not there (nothing changes) or the new one lacks a name. */
qerr parameter_map_doupdate_direct(object *patcher, struct _dictionary *oldmapping,
                                   struct _dictionary *newmapping);
/* The table form under "parameter_map"; nothing for an empty table. */
qerr parameter_map_appendtodictionary(object *patcher, struct _dictionary *d);
/* Replaces the table with the "parameter_map" of d (nothing without one);
   with only_existing, parameters without a box in the patcher are
   skipped. */
qerr parameter_map_fromdictionary_direct(object *patcher, struct _dictionary *d,
                                         qlong only_existing);

/* 1 when the parameter has a mapping of the type. */
qlong parameter_map_ismapped(object *patcher, symbol *srctype, symbol *name);
/* Number of mappings of a type; 0 without a table. */
qlong parameter_map_mapcount_forsource(object *patcher, symbol *srctype);
/* The records of a type ("all": every type) in table order, in a new list
   that does not own them; null when there are none. The records stay the
   table's: read them on the main thread, before the next edit. */
struct _linklist *parameter_map_getmaps(struct _parameter_map *table, symbol *srctype);

/* ---- mapping mode and learning ---- */

/* The mapping mode of the top-level patcher: 1 while it is on. srctype
   receives the type being mapped (the empty symbol when off), colour that
   type's colour (red when off); either may be null. */
qlong parameter_map_ismapping(object *patcher, symbol **srctype, struct _jrgb *colour);
/* Turns the mode on for a registered type, or off; every view of the
   top-level patcher and its subpatchers hears "mappingenabled" (on, type,
   colour). -1 for an unregistered type (nothing changes). */
qerr parameter_map_mappingenabled(object *patcher, symbol *srctype, qlong on);
/* Gives the learning focus to the parameter's box (null: to none), while
   mapping mode is on. */
void parameter_map_setlearning_forparameter(object *patcher, symbol *name);
/* The box with the learning focus: the first a view of the patcher or its
   subpatchers answers, depth first; or null. */
object *parameter_map_getlearningbox(object *patcher);

/* ---- undoable edits (main thread) ---- */

/* Deletes the parameter's mapping of the type as one undo step: -1
   without a table, QERR_GENERIC when the parameter has no such mapping. */
qerr parameter_map_deletemap_forsource(object *patcher, symbol *srctype, symbol *name);
/* Deletes the records in the list (of parameter_mapinfo), or with a null
   list every mapping, as one undo step. */
qerr parameter_map_deletemaps(object *patcher, struct _linklist *records);
/* Switches one mapping on or off; not undoable. */
qerr parameter_map_active(object *patcher, parameter_mapinfo *record, qlong on);
/* Changes a mapping's source (typed as readable text) or, with
   is_parameter, its parameter, as one undo step; the new stored record
   goes to *new_record when given. */
qerr parameter_map_updatesrcdst(object *patcher, parameter_mapinfo *record, symbol *name,
                                qlong is_parameter, parameter_mapinfo **new_record);
/* Changes the other settings of a mapping as one undo step; -1 when
   nothing would change or the two name different mappings. */
qerr parameter_map_updatemap(object *patcher, parameter_mapinfo *oldrecord,
                             parameter_mapinfo *newrecord);
/* The mappings window of the patcher's table, made when missing (it
   answers "makepatcherview"), its rows refilled; null without a table. */
object *parameter_map_showmappings(object *patcher);

/* ---- mapping files ---- */

/* Writes the table to a mapping file: the name where its folder exists,
   else the file the save dialog chooses. Nothing without a table; an
   empty table writes an empty dictionary. */
qerr parameter_map_savemappings(object *patcher, symbol *filename);
/* Reads a mapping file (found along the search path, else chosen in the
   open dialog) into the table as one undoable step, keeping only the
   parameters that have boxes; the table is made when missing. */
qerr parameter_map_loadmappings(object *patcher, symbol *filename);

/* ---- events ---- */

/* Offers a source event to every table; its handled bits (bit 0: some
   table used it), or 2 for an unregistered type. flags -1: the source's. */
qlong parameter_map_global_sourceevent_flags(symbol *srctype, symbol *srcname, void *data,
                                             atom *value_atom, qlong flags, double value);
/* A key pressed (down) or released, named from its code and modifiers. */
qlong parameter_map_source_key_newevent_keycode(qlong code, qlong modifiers, qlong down);
/* The readable name of a source name by its type's rule. */
symbol *parameter_map_readablesrcname_fromsrcname(symbol *srctype, symbol *srcname);
/* The readable and typed names through the type's source. Null for a
   type without a source, or a text it does not read. */
symbol *parameter_map_getreadablename(symbol *srctype, symbol *srcname);
symbol *parameter_map_setreadablename(symbol *srctype, symbol *text);
/* Whether an incoming source name is the control of a stored one. */
qlong parameter_map_isequal(symbol *srctype, symbol *stored, symbol *incoming);

/* A parameter's value changed: its MIDI mapping sends it back. */
void parameter_map_valueof_set(object *patcher, symbol *name);

/* The continuous mapping of an input 0..1 to the parameter's value, and
   the trigger mapping (0 with *out set, nonzero: leave the parameter). */
double parameter_map_default_mapping(const parameter_mapinfo *x, double input);
qlong parameter_map_default_trigger(parameter_mapinfo *x, double *out, double input);

} // extern "C"
