/*
** parameters/hub/param_hub_internal.h
** What the hub's files share: its class check, its tables, gathering and
** indexing, and the walks that must not outlive a freed hub.
*/
#pragma once

#include "parameters/hub/parameter_hub_record.h"
#include "parameters/record/param_object_record.h"

#include "qor/linklist.h"
#include "qor/types.h"

#include <vector>

namespace qor::hub {

/* The items of a list in one pass: reading a list by index walks it from
   its head each time. */
inline std::vector<object *> items_of(linklist *list) {
    std::vector<object *> out(list ? size_t(linklist_getsize(list)) : 0);
    if (!out.empty())
        out.resize(size_t(linklist_makearray(list, reinterpret_cast<void **>(out.data()),
                                             qlong(out.size()))));
    return out;
}

param_hub *checked(object *hub);
/* Whether a hub of that serial is still alive (a walk's call out may
   have freed it). */
bool alive(param_hub *x, uint64_t serial);

inline param_object *as_record(object *o) { return reinterpret_cast<param_object *>(o); }
/* Eligible for an index: owned, numeric, live, automated and stored. */
bool eligible(param_object *r);

param_hub_data *spare(param_hub *x);
/* The owner's name table, or null. */
hashtab *names(param_hub *x);
// The name the owner's name table is registered under; empty once the
// owner went.
symbol *hub_name(param_hub *x);

void attach_data(param_hub *x, param_hub_data *d);
void detach_data(param_hub *x, param_hub_data *d);
void free_data(param_hub *x, param_hub_data *d);
/* Forgets a record, remote or other object that is being freed, in both
   tables. */
void forget(param_hub *x, object *gone);

void add_parameter(param_hub *x, param_object *r);
// The current list changed other than by an addition.
inline void list_changed(param_hub *x) { x->list_edits++; }
/* Whether the index of the current list by name and record was made from
   the current list and followed every change since. */
inline bool index_in_step(const param_hub *x) {
    return x->listed && x->listed_data == x->cur && x->cur && x->listed_edits == x->list_edits;
}
/* Whether one of the hub's two lists holds the record. */
bool listed(param_hub *x, object *r);
void gather(param_hub *x, qlong toplevel);
void swap_data(param_hub *x);
void sort_current(param_hub *x);
/* Gathers (toplevel 0) and swaps when there is no current table or it
   was never gathered. */
void gather_if_needed(param_hub *x);
/* The record at an index of the current table, or null. Inline: a host
   asks it for every parameter, over and over. */
inline param_object *at_index(param_hub *x, qlong index) {
    param_hub_data *d = x->cur;
    if (index < 0 || !d || !d->indexed || index >= d->count)
        return nullptr;
    return reinterpret_cast<param_object *>(d->indexed[index]);
}
/* The record of the indexed array with that long name, or null. */
param_object *find_indexed(param_hub *x, symbol *name);

void schedule_automation_state(param_hub *x);
void param_hub_unselect_selected_parameter(param_hub *x);

/* The message registrations of the query and control files. */
void add_query_methods(qorclass *c);
void add_control_methods(qorclass *c);
void free_name_buffers(param_hub *x);

} // namespace qor::hub

extern "C" {

/* The comparisons of lists: records by order then long name, remotes by
   their last index (unsigned, so -1 goes last). Non-zero: a may stand
   before b. */
qlong param_hub_param_sort_byorder(void *a, void *b);
qlong param_hub_remotelist_sort(void *a, void *b);
/* The index of the named record when it is numeric and indexed, else -1. */
qlong param_hub_get_param_index(object *hub, symbol *name);
/* A new array (sysmem) of every record of the current list, in list
   order, and their number; null and 0 when there is none. */
void param_hub_getparamarray(object *hub, qlong *count, object ***array);
/* Whether a slot of the indexed array holds a stale record (2 or 3). */
qlong param_hub_hasbogusparameters(object *hub);

} // extern "C"
