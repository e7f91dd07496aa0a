/*
** platform/peer_user.cpp
** The user at the other end of a stream socket: the kernel's credentials
** for local sockets, its socket table for loopback TCP.
*/
#include "platform/peer_user.h"

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qor::platform {

namespace {

bool local_peer(int fd, uid_t &uid) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    uid = credentials.uid;
    return true;
}

/* The peer's socket is the table row whose local end is our remote end
   and whose remote end is our local end. */
bool tcp_peer(int fd, uid_t &uid) {
    sockaddr_in mine{}, theirs{};
    socklen_t a = sizeof mine, b = sizeof theirs;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&mine), &a) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr *>(&theirs), &b) != 0 ||
        mine.sin_family != AF_INET || theirs.sin_family != AF_INET)
        return false;
    FILE *table = std::fopen("/proc/net/tcp", "re");
    if (!table)
        return false;
    char line[512];
    bool found = false;
    std::fgets(line, sizeof line, table); // the heading
    while (!found && std::fgets(line, sizeof line, table)) {
        unsigned local_ip, local_port, remote_ip, remote_port, state;
        unsigned long owner;
        if (std::sscanf(line, " %*d: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %lu",
                        &local_ip, &local_port, &remote_ip, &remote_port, &state,
                        &owner) != 6)
            continue;
        if (local_ip == theirs.sin_addr.s_addr && local_port == ntohs(theirs.sin_port) &&
            remote_ip == mine.sin_addr.s_addr && remote_port == ntohs(mine.sin_port)) {
            uid = uid_t(owner);
            found = true;
        }
    }
    std::fclose(table);
    return found;
}

} // namespace

bool stream_peer_user(int fd, uid_t &uid) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return false;
    if (address.ss_family == AF_UNIX)
        return local_peer(fd, uid);
    if (address.ss_family == AF_INET)
        return tcp_peer(fd, uid);
    return false;
}

} // namespace qor::platform
