/*
** parameters/hub/param_hub_saving.h
** What the hub's saving, restoring and blob files share: the restore
** brackets, the blob set and its dictionaries, and the registration of
** their messages.
*/
#pragma once

#include "parameters/hub/parameter_hub_record.h"
#include "parameters/record/param_object_record.h"

#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/types.h"

namespace qor::hub {

/* A restore collects values while the restore table exists; its end step
   applies them while the applying table exists. */

/* Whether a record taken from the current list before a walk called out
   is still listed: only looked for once the list changed (its edits
   counter moved), since a record's end takes it off the list. */
inline bool still_listed(param_hub *x, uint64_t edits, object *o) {
    return x->list_edits == edits ||
           (x->cur && x->cur->list && linklist_objptr2index(x->cur->list, o) >= 0);
}

void begin_restore(param_hub *x);
void end_restore(param_hub *x);
/* Frees both tables and the saved-blob copy: back to idle. */
void abandon_restore(param_hub *x);

/* Whether the record's state goes into the blob: owned, not stale, and
   kept as atoms by the record (Stored Only numbers, shown Blobs, shown
   Files outside the Rira host). */
bool in_blob_set(param_object *r);
/* The blob dictionary and the file-reference dictionary of the current
   list: new, possibly empty. */
dictionary *blob_dictionary(param_hub *x);
dictionary *fileref_dictionary(param_hub *x);
/* Takes blob values from a blob dictionary: into the restore table
   during a restore, else straight into the objects. */
void setblob_dictionary(param_hub *x, dictionary *blob);
/* Takes file references from a file-reference dictionary into the
   restore table (a restore is under way). */
void setfileref_dictionary(param_hub *x, dictionary *filerefs);

/* Stores an array of the atoms under the long name in the restore
   table, replacing an earlier one; the atoms become the array's. The
   array is one an ended restore left, when there is one. From any
   thread; false when no restore collects values (none began, or its end
   took the table over), and nothing is stored. */
bool restore_store(param_hub *x, symbol *longname, qlong argc, const atom *argv);
/* Whether a restore collects values into its table now; from any thread. */
bool collecting(param_hub *x);
/* What restores keep and the lock their stores share: made with the hub,
   before any thread can store into a restore table, and freed with it. */
void restore_spares_new(param_hub *x);
void free_restore_spares(param_hub *x);

/* "restoreparamsfromdictionary": -1 for no dictionary, else 0. */
qlong restore_values(param_hub *x, dictionary *d);

/* Frees what the saves keep of their last gather; as the hub goes. */
void free_save_stamp(param_hub *x);

void add_saving_methods(qorclass *c);
void add_restore_methods(qorclass *c);
void add_blob_methods(qorclass *c);

} // namespace qor::hub
