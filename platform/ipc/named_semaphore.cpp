/*
** platform/ipc/named_semaphore.cpp
** POSIX named semaphores. Created exclusively after the old one is gone,
** so a semaphore another user planted under the name is never adopted,
** and with mode 0600 so no other local user can post or wait on ours.
*/
#include "platform/ipc/named_semaphore.h"

#include "platform/ipc/ipc_names.h"

#include <fcntl.h>

namespace qor::platform {

sem_t *semaphore_create(const char *name, unsigned value) {
    const std::string n = ipc_object_name(name);
    sem_unlink(n.c_str());
    sem_t *s = sem_open(n.c_str(), O_CREAT | O_EXCL, 0600, value);
    return s == SEM_FAILED ? nullptr : s;
}

sem_t *semaphore_open(const char *name) {
    sem_t *s = sem_open(ipc_object_name(name).c_str(), 0);
    return s == SEM_FAILED ? nullptr : s;
}

} // namespace qor::platform
