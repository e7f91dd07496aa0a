/*
** platform/ipc/ipc_names.h
** The system's names for named semaphores and shared-memory objects, and
** the per-user folder that holds this user's local sockets and pipes.
*/
#pragma once

#include <string>

namespace qor::platform {

/* A name as sem_open and shm_open want it: "/" put before a name that
   lacks one. */
std::string ipc_object_name(const char *name);

/* /tmp/<prefix>.<euid>: made with mode 0700 when missing; used only when
   it is a real folder (not a link) owned by this user with no access for
   others. Its path, or empty (errno set) when it cannot be made so. */
std::string private_ipc_folder(const char *prefix);

} // namespace qor::platform
