/*
** platform/ipc/local_socket.h
** Local stream sockets named by a path: listening, accepting and
** connecting. The UI library's socket class speaks TCP only, so the
** connections of the remote-object layer reach the local form here.
*/
#pragma once

#include <string>

namespace qor::platform {

/* The longest path a local socket may have (sun_path less its zero). */
constexpr size_t kLocalSocketPathMax = 103;

/* Listens on `path`, which must be at most kLocalSocketPathMax bytes. The
   socket file is made 0600. A socket file already at the path is removed
   only when nothing answers on it; any other file there is left alone and
   the listen fails. The listening descriptor, or -1 (errno set). */
int local_socket_listen(const std::string &path);

/* Connects to the socket at `path`, waiting at most timeout_ms for the
   connection. The connected descriptor, or -1 (errno set). */
int local_socket_connect(const std::string &path, int timeout_ms);

/* Waits at most timeout_ms for a connection on a listening descriptor (of
   either kind) and accepts it. The new descriptor, or -1 when none came. */
int stream_socket_accept(int listener, int timeout_ms);

} // namespace qor::platform
