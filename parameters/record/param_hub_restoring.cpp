/*
** parameters/record/param_hub_restoring.cpp
** What the record asks of its hub's restores: whether the hub is applying
** one now. What the owner changes by itself meanwhile is the restore's own
** doing, and the record lets it be.
*/
#include "parameters/hub/param_hub_internal.h"
#include "parameters/record/param_object.h"

#include <atomic>

extern "C" {

// Found as the value path finds the hub, so a lone record asks nothing.
qlong param_object_hub_restoring(param_object *x) {
    const bool named = x->hubname && x->hubname->name[0];
    param_hub *hub = x->hub_valid || named ? qor::hub::checked(param_object_get_hub(x)) : nullptr;
    return hub && std::atomic_ref<hashtab *>(hub->applying).load(std::memory_order_acquire) ? 1
                                                                                            : 0;
}

} // extern "C"
