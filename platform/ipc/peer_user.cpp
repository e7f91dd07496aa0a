/*
** platform/ipc/peer_user.cpp
** The user at the other end of a stream socket: the kernel's credentials
** for local sockets; for loopback TCP the owner of the peer's socket, asked
** of the kernel's socket diagnostics for that one socket, or found in its
** socket table where the diagnostics are not to be had.
*/
#include "platform/ipc/peer_user.h"

#include <arpa/inet.h>
#include <cstdio>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/time.h>
#include <unistd.h>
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

/* The peer's socket, asked for by its two ends: its local end is our
   remote end. One request for one socket, where reading the whole table
   grows with every socket on the machine. */
bool tcp_peer_diag(const sockaddr_in &mine, const sockaddr_in &theirs, uid_t &uid) {
    int nl = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (nl < 0)
        return false;
    timeval wait{1, 0};
    ::setsockopt(nl, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = ~0u;
    ask.request.id.idiag_sport = theirs.sin_port;
    ask.request.id.idiag_dport = mine.sin_port;
    ask.request.id.idiag_src[0] = theirs.sin_addr.s_addr;
    ask.request.id.idiag_dst[0] = mine.sin_addr.s_addr;
    ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    bool found = false;
    alignas(nlmsghdr) char answer[8192];
    if (::sendto(nl, &ask, sizeof ask, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) ==
        ssize_t(sizeof ask)) {
        ssize_t n = ::recv(nl, answer, sizeof answer, 0);
        int left = n > 0 ? int(n) : 0;
        for (auto *h = reinterpret_cast<nlmsghdr *>(answer); !found && NLMSG_OK(h, unsigned(left));
             h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                break;
            const auto *m = static_cast<const inet_diag_msg *>(NLMSG_DATA(h));
            // Only the socket asked for counts.
            if (m->idiag_family == AF_INET && m->id.idiag_sport == theirs.sin_port &&
                m->id.idiag_dport == mine.sin_port &&
                m->id.idiag_src[0] == theirs.sin_addr.s_addr &&
                m->id.idiag_dst[0] == mine.sin_addr.s_addr) {
                uid = uid_t(m->idiag_uid);
                found = true;
            }
        }
    }
    ::close(nl);
    return found;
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
    if (tcp_peer_diag(mine, theirs, uid))
        return true;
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
