/*
** platform/ipc/peer_user.h
** Which local user holds the other end of a connected stream socket, so a
** connection from another user can be refused before a byte is read.
*/
#pragma once

#include <sys/types.h>

namespace qor::platform {

/* The effective user id of the process on the other end of a connected
   local socket (SO_PEERCRED) or loopback IPv4 TCP socket (the owner of
   the peer's socket, as the kernel's socket diagnostics or, failing them,
   /proc/net/tcp tell it). Returns
   false when it cannot be told, which callers treat as a stranger. */
bool stream_peer_user(int fd, uid_t &uid);

} // namespace qor::platform
