/*
** core/containers/container_notify.h
** What the containers announce to their clients ("hashtab_entry_new",
** "hashtab_entry_free", "hashtab_free").
*/
#pragma once

#include "qor/types.h"

namespace qor {

// Sends the notification to the container's clients (object_notify).
void container_notify(void *sender, symbol *message, void *data);

// Sees every container notification before the clients do (the tests'
// window onto them); returns the observer it replaces. Null removes it.
using ContainerObserver = void (*)(void *sender, symbol *message, void *data);
ContainerObserver container_notify_observe(ContainerObserver observer);

} // namespace qor
