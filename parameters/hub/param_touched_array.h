/*
** parameters/hub/param_touched_array.h
** A touched array: the records whose value or ramp changed since the last
** host tick, each in the slot of its gather position, with the notify
** state it was scheduled in. Fixed at its capacity: putting a record in
** never allocates and never searches.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

struct param_object;

struct param_touched_slot {
    param_object *record; // null: empty
    uint8_t notify;
};

struct param_touched_array {
    qlong count;
    qlong capacity;
    param_touched_slot *slots;
};

extern "C" {

/* A zeroed array of that capacity (0 or more), or null when memory runs
   out. */
param_touched_array *param_touched_array_new(qlong capacity);
void param_touched_array_free(param_touched_array *x);

} // extern "C"

namespace qor::hub {

/* Puts the record into its slot when the slot lies inside the array and
   is empty; false otherwise (already waiting, or no slot for it). */
bool touched_put(param_touched_array *x, qlong slot, param_object *record, bool notify);
/* Empties every slot. */
void touched_clear(param_touched_array *x);
/* Empties the slots holding that record. */
void touched_forget(param_touched_array *x, const void *record);

} // namespace qor::hub
