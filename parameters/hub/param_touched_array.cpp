/*
** parameters/hub/param_touched_array.cpp
** The touched array: one slot per gather position, filled as a record is
** scheduled and emptied as the host's tick walks it. The hub guards every
** array with its mutex; nothing here locks.
*/
#include "parameters/hub/param_touched_array.h"

#include "qor/sysmem.h"

#include <cstring>

extern "C" {

param_touched_array *param_touched_array_new(qlong capacity) {
    if (capacity < 0)
        capacity = 0;
    auto *x = static_cast<param_touched_array *>(sysmem_newptrclear(sizeof(param_touched_array)));
    if (!x)
        return nullptr;
    // One slot at least, so that an empty list still has an array.
    x->slots = static_cast<param_touched_slot *>(
        sysmem_newptrclear((capacity > 0 ? capacity : 1) * qlong(sizeof(param_touched_slot))));
    if (!x->slots) {
        sysmem_freeptr(x);
        return nullptr;
    }
    x->capacity = capacity;
    return x;
}

void param_touched_array_free(param_touched_array *x) {
    if (!x)
        return;
    sysmem_freeptr(x->slots);
    sysmem_freeptr(x);
}

} // extern "C"

namespace qor::hub {

bool touched_put(param_touched_array *x, qlong slot, param_object *record, bool notify) {
    if (!x || slot < 0 || slot >= x->capacity || x->slots[slot].record)
        return false;
    x->slots[slot] = {record, uint8_t(notify ? 1 : 0)};
    x->count++;
    return true;
}

void touched_clear(param_touched_array *x) {
    if (!x)
        return;
    if (x->count > 0)
        std::memset(x->slots, 0, size_t(x->capacity) * sizeof(param_touched_slot));
    x->count = 0;
}

void touched_forget(param_touched_array *x, const void *record) {
    for (qlong i = 0; x && i < x->capacity; i++)
        if (x->slots[i].record == record) {
            x->slots[i] = {};
            x->count--;
        }
}

} // namespace qor::hub
