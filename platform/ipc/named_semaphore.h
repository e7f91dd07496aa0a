/*
** platform/ipc/named_semaphore.h
** POSIX named semaphores, made for this user alone.
*/
#pragma once

#include <semaphore.h>

namespace qor::platform {

/* Removes any semaphore of the name, then makes it anew, exclusively and
   with mode 0600, holding value. Null on failure. */
sem_t *semaphore_create(const char *name, unsigned value);
/* Opens an existing semaphore; null when there is none or it is not ours
   to open. */
sem_t *semaphore_open(const char *name);

} // namespace qor::platform
