/*
** platform/ipc/local_socket.cpp
** Local stream sockets named by a path: listening, accepting and
** connecting, with close-on-exec descriptors.
*/
#include "platform/ipc/local_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qor::platform {

namespace {

bool make_address(const std::string &path, sockaddr_un &address) {
    // Checked before the copy, so the bytes fit in sun_path; an empty path also reports
    // ENAMETOOLONG.
    if (path.empty() || path.size() > kLocalSocketPathMax) {
        errno = ENAMETOOLONG;
        return false;
    }
    // The zeroes supply the terminator that the copy of the path's bytes leaves out.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

int new_socket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

/* Nothing answers on a socket file left behind by an instance that died;
   one that answers belongs to a running instance and must stay. */
bool is_stale_socket(const std::string &path) {
    struct stat st;
    // lstat does not follow links, so a link to a socket does not count as stale and is not
    // unlinked.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    int fd = local_socket_connect(path, 100);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    // Relies on local_socket_connect keeping errno across its close. Only a refusal counts: a
    // timeout may mean a busy instance, so its file stays.
    return errno == ECONNREFUSED;
}

// True when poll reports anything on the descriptor, an error or hang-up included; false on
// timeout or failure.
bool wait_for(int fd, short events, int timeout_ms) {
    pollfd p{fd, events, 0};
    int r;
    do
        r = ::poll(&p, 1, timeout_ms);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

} // namespace

int local_socket_listen(const std::string &path) {
    sockaddr_un address;
    if (!make_address(path, address))
        return -1;
    // bind fails with EADDRINUSE while any file holds the path, so a dead instance's socket has to
    // go first.
    if (is_stale_socket(path))
        ::unlink(path.c_str());
    int fd = new_socket();
    if (fd < 0)
        return -1;
    // The folder is private already; 0600 keeps the socket so if it moves.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        // close may change errno, and the caller needs the reason of the call that failed.
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int local_socket_connect(const std::string &path, int timeout_ms) {
    sockaddr_un address;
    if (!make_address(path, address))
        return -1;
    int fd = new_socket();
    if (fd < 0)
        return -1;
    // Kept so that the caller gets the descriptor back in its original mode; it is non-blocking
    // only while connecting, so that connect itself cannot outlast the timeout.
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int r = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    if (r != 0 && (errno == EINPROGRESS || errno == EAGAIN) && wait_for(fd, POLLOUT, timeout_ms)) {
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        r = error ? -1 : 0;
        errno = error ? error : errno;
    } else if (r != 0 && (errno == EINPROGRESS || errno == EAGAIN)) {
        errno = ETIMEDOUT;
    }
    // Every failure after the socket is made ends here, so the descriptor is not leaked and errno
    // still tells why; is_stale_socket depends on that.
    if (r != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    ::fcntl(fd, F_SETFL, flags);
    return fd;
}

int stream_socket_accept(int listener, int timeout_ms) {
    if (listener < 0 || !wait_for(listener, POLLIN, timeout_ms))
        return -1;
    // Close-on-exec is not inherited from the listener, so it is asked for again here.
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

} // namespace qor::platform
