/*
** core/container_notify.h
** What the containers announce to their clients ("hashtab_entry_new",
** "hashtab_entry_free", "hashtab_free").
*/
#pragma once

#include "qor/types.h"

namespace qor {

// Clients attach to a container through registration by name, which is
// not built yet: until it is, a notification reaches nobody but the one
// observer below. Registration's object_notify takes this call's place.
void container_notify(void *sender, symbol *message, void *data);

// Sees every container notification (the tests' window onto them); returns
// the observer it replaces. Null removes it.
using ContainerObserver = void (*)(void *sender, symbol *message, void *data);
ContainerObserver container_notify_observe(ContainerObserver observer);

} // namespace qor
