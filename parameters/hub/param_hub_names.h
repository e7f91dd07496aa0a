/*
** parameters/hub/param_hub_names.h
** The two tables through which a hub holder's parameters are found by
** name: the name table (long name to record), registered under the
** holder's hub name in the "parameter" namespace and kept in the holder's
** extension under "_parameter_hash", and the reverse table (record to long
** name), bound as the thing of the hub-name symbol. Neither table owns the
** records it points at.
*/
#pragma once

#include "qor/hashtab.h"
#include "qor/types.h"

extern "C" {

/* The hub name of a patcher ("__parameter_%p" of its pointer); the empty
   symbol for no patcher. */
symbol *param_object_patcher_to_hashtab_name(object *patcher);
/* The namespace the name tables are registered in. */
symbol *param_names_namespace(void);
/* The tables of a hub name, or null. */
hashtab *param_names_table(symbol *hubname);
hashtab *param_names_reverse(symbol *hubname);
/* Makes the tables of a holder unless they exist; 0, or -1 when a table
   could not be made. */
qerr param_names_create(object *holder);
/* Unregisters and frees both tables of a hub name, freeing the stale
   records they still name; records with an owner are left to it. The
   holder's extension is not touched (it may be going itself). */
void param_names_drop(symbol *hubname);
/* The number of names the name table holds, without counting them (the
   table's own count walks every slot). */
qlong param_names_count(symbol *hubname);
/* Names the record: name table[long name] = record, reverse table[record]
   = long name. */
void param_names_bind(symbol *hubname, symbol *longname, object *record);
/* The record holding a long name under the hub name, or null. */
object *param_names_lookup(symbol *hubname, symbol *longname);
/* The long name the reverse table holds for a record, or null. */
symbol *param_names_nameof(symbol *hubname, object *record);
/* Removes a long name's entry and the reverse entry of the record it
   pointed at. */
void param_names_remove(symbol *hubname, symbol *longname);
/* Removes whatever the tables hold for this record. */
void param_names_forget(symbol *hubname, object *record);

} // extern "C"
