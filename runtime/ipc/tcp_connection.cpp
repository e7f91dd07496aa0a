/*
** runtime/ipc/tcp_connection.cpp
** The stream connection object ("tcpconnection") of the remote-object
** layer: TCP on the loopback address (JUCE's socket) or a local stream
** socket in the per-user private folder. Only this user is ever a peer:
** every connection's other end is checked before a byte crosses it.
** Accepted connections are served on threads the listener owns and joins
** when it stops.
*/
#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "platform/ipc/local_socket.h"
#include "platform/ipc/peer_user.h"
#include "runtime/ipc/connection_crew.h"
#include "runtime/ipc/ipc_internal.h"
#include "runtime/ipc/tcp_connection.h"
#include "runtime/runtime_entries.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Implements a stream object that acts as client, listener or accepted connection. A listener's
// thread runs listen_loop, which accepts a stream, has hand_over check the peer's user and wrap it
// in a new object, and sends handleconnection to the handler, directly or on a crew thread. Reads
// share read_some and its read-ahead buffer, so line and block reads continue from the same
// position. The listen thread uses the socket without a lock, so it is joined before that socket
// is closed or replaced by a new listener. tcpconnection_initclass has to run before an object can
// be made.
constexpr int kConnectTimeoutMs = 100;
// Also bounds how long an idle listen_loop takes to notice the stop flag: about 5 ms.
constexpr int kAcceptWaitMs = 5;

// These two limits hold for all connections of the process. They are atomic because
// remote_set_limits may change them while other threads read.
std::atomic<int> read_timeout_ms{30000};
// 64 shifted left by 20 is 67108864 bytes, or 64 MiB.
std::atomic<qlong> line_cap{qlong(64) << 20};

qorclass *connection_class = nullptr;

/* One connected or listening stream: JUCE's socket for TCP, a bare
   descriptor for a local socket. */
struct Stream {
    // Whichever kind is in use, the other member stays empty: tcp null, or local at -1.
    std::unique_ptr<juce::StreamingSocket> tcp;
    int local = -1;

    ~Stream() { close(); }
    int fd() const { return tcp ? tcp->getRawSocketHandle() : local; }
    void close() {
        if (tcp)
            tcp->close();
        // shutdown ends the connection itself, even if a forked child still holds a copy of the
        // descriptor; close alone would only drop this copy.
        if (local >= 0) {
            ::shutdown(local, SHUT_RDWR);
            ::close(local);
            // Makes a second close harmless, such as the destructor's after an explicit one.
            local = -1;
        }
    }
};

/* Bytes taken from the stream ahead of the reader: a line is read one
   byte at a time, and one receive per byte would dominate a call. What
   follows the line stays here for the next read. */
constexpr int kReadAhead = 512;

// The memory comes from object_alloc, so connection_new sets the fields by hand and
// connection_free releases the owned pointers. ob has to stay the first member, since object
// pointers are cast to this type and back.
struct tcpconnection {
    object ob;
    Stream *socket;
    std::thread *listen_thread;
    qor::ConnectionCrew *crew; // of a listener: its accepted connections' threads
    std::atomic<bool> stop;
    // Borrowed: connection_free leaves it alone, and accepted connections share their listener's
    // handler, which therefore has to outlive them.
    object *handler;
    char handleimmediate;
    char wantsprefix;
    // The unread bytes are ahead[ahead_at] up to but not including ahead[ahead_end]; equal indexes
    // mean none.
    int ahead_at, ahead_end;
    char ahead[kReadAhead];
};

// Methods return their numbers in a pointer; this pair converts both ways, so -1 survives the
// trip.
qlong as_long(void *v) { return reinterpret_cast<qlong>(v); }
void *as_result(qlong v) { return reinterpret_cast<void *>(v); }

// A hang-up or socket error also counts as readable, so the receive that follows reports it. A
// signal restarts the full time-out rather than the remainder.
bool wait_readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do
        r = ::poll(&p, 1, timeout_ms);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

// If the peer's user can't be determined, the answer is no.
bool peer_is_this_user(int fd) {
    uid_t uid;
    return qor::platform::stream_peer_user(fd, uid) && uid == ::geteuid();
}

/* The path of a local socket name: inside the private folder unless the
   connection was told to take names as paths. */
std::string socket_path(tcpconnection *x, const std::string &name) {
    if (!x->wantsprefix)
        return name;
    // Refusing slashes and dot names keeps the socket directly in the private folder: "abc"
    // becomes folder/abc, while "../abc" gives an empty path, which callers treat as failure.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    std::string folder = qor::remote_private_folder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

void *connection_new() {
    auto *x = static_cast<tcpconnection *>(object_alloc(connection_class));
    if (!x)
        return nullptr;
    x->socket = nullptr;
    x->listen_thread = nullptr;
    x->crew = nullptr;
    // Placement new starts the atomic's life in memory that had no constructor run on it.
    new (&x->stop) std::atomic<bool>(false);
    x->handler = nullptr;
    x->handleimmediate = 0;
    x->wantsprefix = 1;
    x->ahead_at = x->ahead_end = 0;
    return x;
}

// Takes over the stream. If no object can be allocated, the unique_ptr still owns the stream and
// closes it on return.
tcpconnection *adopt(object *handler, std::unique_ptr<Stream> stream) {
    auto *x = static_cast<tcpconnection *>(connection_new());
    if (!x)
        return nullptr;
    x->socket = stream.release();
    x->handler = handler;
    return x;
}

void *connection_stoplistening(tcpconnection *x);

void connection_free(tcpconnection *x) {
    // Order matters: the listen thread uses both crew and socket, so it has to be joined before
    // either is deleted.
    connection_stoplistening(x);
    delete x->crew;
    x->crew = nullptr;
    delete x->socket;
    x->socket = nullptr;
}

void *connection_connect(tcpconnection *x, const char *url) {
    if (!url)
        return as_result(-1);
    qor::RemoteAddress where = qor::remote_address_split(url);
    auto stream = std::make_unique<Stream>();
    bool made = qor::edge(false, [&] {
        if (where.is_local) {
            std::string path = socket_path(x, where.host);
            stream->local = path.empty() ? -1
                                         : qor::platform::local_socket_connect(path, kConnectTimeoutMs);
            return stream->local >= 0;
        }
        stream->tcp = std::make_unique<juce::StreamingSocket>();
        return stream->tcp->connect(juce::String(where.host), where.port, kConnectTimeoutMs);
    });
    // A server that is not this user's would be handed our requests.
    if (!made || !peer_is_this_user(stream->fd())) {
        if (made)
            qor::remote_trace("tcpconnection_connect: %s is not this user's: refused\n", url);
        return as_result(-1);
    }
    // The old stream is given up only now, so a failed or refused connect leaves it in place.
    delete x->socket;
    x->socket = stream.release();
    // Bytes still buffered came from the old stream and would corrupt the first read from the new
    // one.
    x->ahead_at = x->ahead_end = 0;
    return as_result(0);
}

void *connection_disconnect(tcpconnection *x) {
    if (!x->socket)
        return as_result(-1);
    // A listener's socket is its listen thread's: that thread goes first.
    connection_stoplistening(x);
    // The Stream object stays, only closed, so a later disconnect still returns 0 while
    // isconnected reports 0.
    x->socket->close();
    return as_result(0);
}

void *connection_isconnected(tcpconnection *x) {
    if (!x->socket)
        return as_result(0);
    if (x->socket->tcp)
        return as_result(x->socket->tcp->isConnected() ? 1 : 0);
    return as_result(x->socket->local >= 0 ? 1 : 0);
}

// Returns the number of bytes sent, which is below length when the stream fails midway; callers
// have to compare the two.
void *connection_write(tcpconnection *x, const void *data, qlong length) {
    if (!x->socket || !data || length <= 0 || x->socket->fd() < 0)
        return as_result(0);
    const char *p = static_cast<const char *>(data);
    qlong written = 0;
    while (written < length) {
        // send may take only part of the data, hence the offset. MSG_NOSIGNAL turns a vanished
        // peer into an error instead of a SIGPIPE, which would by default end the process.
        ssize_t n = ::send(x->socket->fd(), p + written, size_t(length - written), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    return as_result(written);
}

/* One read of at most `length` bytes after waiting for the stream to be
   readable: the count, 0 at the end, -1 on failure or time-out. */
qlong read_some(tcpconnection *x, char *buffer, qlong length) {
    // Buffered bytes come first: poll knows nothing of them and could wait out the time-out
    // although data is at hand.
    if (x->ahead_at < x->ahead_end) {
        const qlong n = std::min<qlong>(length, x->ahead_end - x->ahead_at);
        std::memcpy(buffer, x->ahead + x->ahead_at, size_t(n));
        x->ahead_at += int(n);
        return n;
    }
    const int fd = x->socket ? x->socket->fd() : -1;
    if (fd < 0 || !wait_readable(fd, read_timeout_ms.load()))
        return -1;
    // Short reads fill the buffer, while 512 bytes or more go straight to the caller. For a read
    // of 1 byte where 200 arrive, ahead_end becomes 200, one byte is handed out and 199 wait for
    // later reads.
    const bool small = length < kReadAhead;
    ssize_t n;
    do
        n = ::recv(fd, small ? x->ahead : buffer, small ? size_t(kReadAhead) : size_t(length), 0);
    while (n < 0 && errno == EINTR);
    if (!small || n <= 0)
        return n;
    x->ahead_at = 0;
    x->ahead_end = int(n);
    // Recurses just once, since the buffer now holds at least one byte and the first branch
    // answers.
    return read_some(x, buffer, length);
}

// Gathers until length bytes are there, the stream ends or a read fails. With 1000 wanted, a
// failure after 300 returns 300; a failure before the first byte returns -1, and an immediate end
// returns 0.
void *connection_read(tcpconnection *x, void *buffer, qlong length) {
    if (!buffer || length <= 0)
        return as_result(-1);
    char *p = static_cast<char *>(buffer);
    qlong got = 0;
    while (got < length) {
        qlong n = read_some(x, p + got, length - got);
        if (n < 0)
            return as_result(got ? got : -1);
        if (n == 0)
            break;
        got += n;
    }
    return as_result(got);
}

void *connection_readline(tcpconnection *x, char **line, qlong *length) {
    if (!line || !length)
        return as_result(-1);
    *line = nullptr;
    *length = 0;
    if (!as_long(connection_isconnected(x)))
        return as_result(-1);
    qlong taken = 0;
    // Read once, so a limit changed midway does not affect a line already being read.
    const qlong cap = line_cap.load();
    auto next = [x, &taken, cap](char &c) {
        // With a cap of 10, ten bytes pass and the eleventh request fails before anything is taken
        // from the stream.
        if (++taken > cap)
            return -1;
        // The end of the stream counts as failure here, the same as an error or time-out.
        return read_some(x, &c, 1) == 1 ? 1 : -1;
    };
    return as_result(qor::edge(qerr(QERR_GENERIC), [&] { return qor::line_read(next, line, length); }));
}

// Reads and discards whatever the peer sends until read_some returns 0 or -1; the latter includes
// a peer that stays silent for the whole read time-out.
void *connection_waitforclientdisconnect(tcpconnection *x) {
    char c;
    while (as_long(connection_isconnected(x)) && read_some(x, &c, 1) > 0) {
    }
    return as_result(0);
}

/* Hands an accepted connection to the handler, on this thread or on one
   of the listener's crew; a stranger's connection is closed unread. */
void hand_over(tcpconnection *listener, std::unique_ptr<Stream> stream) {
    if (!peer_is_this_user(stream->fd())) {
        qor::remote_trace("tcpconnection_listenthread: a connection from another user: closed\n");
        return;
    }
    tcpconnection *connection = adopt(listener->handler, std::move(stream));
    if (!connection)
        return;
    object *handler = listener->handler;
    // Captures by value, because on a crew thread it may run after hand_over has returned.
    auto handle = [handler, connection] {
        object_method(handler, gensym("handleconnection"), connection);
    };
    // In this mode the handler runs on the listen thread, so no further connection is accepted
    // until it returns.
    if (listener->handleimmediate) {
        handle();
        return;
    }
    const int fd = connection->socket->fd();
    if (!qor::edge(false, [&] { return listener->crew->start(fd, handle); })) {
        qor::remote_trace("tcpconnection_listenthread: systhread_create returned error %x\n", 1);
        // No thread will serve this connection, so it is freed here, which also closes its stream.
        object_free(connection);
    }
}

void listen_loop(tcpconnection *x) {
    // The pointer can be kept for the whole loop because connection_startlistening and
    // connection_free join this thread before deleting the socket.
    Stream *listener = x->socket;
    while (!x->stop.load()) {
        x->crew->reap();
        auto accepted = std::make_unique<Stream>();
        if (listener->tcp) {
            // waitForNextConnection blocks without limit, so it is called only once a connection
            // is pending; otherwise the stop flag would go unseen.
            if (!wait_readable(listener->fd(), kAcceptWaitMs))
                continue;
            juce::StreamingSocket *s = listener->tcp->waitForNextConnection();
            if (!s)
                continue;
            // JUCE hands the new socket to the caller, and the Stream becomes its owner.
            accepted->tcp.reset(s);
        } else {
            accepted->local = qor::platform::stream_socket_accept(listener->fd(), kAcceptWaitMs);
            if (accepted->local < 0)
                continue;
        }
        hand_over(x, std::move(accepted));
    }
}

// The atom's type picks the transport: an integer such as 7400 is a TCP port, anything else is
// read as the symbol naming a local socket. Null means no listener could be made.
std::unique_ptr<Stream> make_listener(tcpconnection *x, const atom &where) {
    auto stream = std::make_unique<Stream>();
    if (atom_gettype(&where) == ATOM_LONG) {
        qlong port = atom_getlong(&where);
        stream->tcp = std::make_unique<juce::StreamingSocket>();
        // Loopback only: any peer the server accepts can do what this user can.
        if (port <= 0 || port > 65535 || !stream->tcp->createListener(int(port), "127.0.0.1"))
            return nullptr;
        return stream;
    }
    symbol *name = atom_getsym(&where);
    std::string path = name && *name->name ? socket_path(x, name->name) : std::string();
    if (path.empty())
        return nullptr;
    stream->local = qor::platform::local_socket_listen(path);
    return stream->local >= 0 ? std::move(stream) : nullptr;
}

// argv[0] says where to listen and argv[1] is the handler object.
void *connection_startlistening(tcpconnection *x, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || !argv || atom_gettype(argv + 1) != ATOM_OBJ)
        return as_result(-1);
    // An earlier listen thread still reads handler, crew and socket, so it has to be gone before
    // they change.
    connection_stoplistening(x);
    // A previous stop left the flag set, and a new listen_loop would return at once.
    x->stop.store(false);
    x->handler = static_cast<object *>(atom_getobj(argv + 1));
    std::unique_ptr<Stream> listener;
    if (!qor::edge([&] {
            if (!x->crew)
                x->crew = new qor::ConnectionCrew;
            listener = make_listener(x, argv[0]);
        }) ||
        !listener)
        return as_result(-1);
    delete x->socket;
    x->socket = listener.release();
    // Started last, since listen_loop picks up socket, crew and handler as soon as it runs.
    bool started = qor::edge([x] { x->listen_thread = new std::thread(listen_loop, x); });
    return as_result(started ? 0 : -1);
}

void *connection_stoplistening(tcpconnection *x) {
    // Without a listen thread nothing is done, so repeated calls and calls on plain client
    // connections are harmless.
    if (!x->listen_thread)
        return as_result(0);
    // The flag has to be set before the join, or the loop would never end. The join also waits for
    // a handler running on the listen thread.
    x->stop.store(true);
    x->listen_thread->join();
    delete x->listen_thread;
    x->listen_thread = nullptr;
    // Nothing is accepted any more: end the connections' reads and wait
    // for their threads, so none outlives the listener.
    x->crew->stop();
    if (x->socket)
        x->socket->close();
    return as_result(0);
}

void add_char_attribute(qorclass *c, const char *name, size_t offset) {
    if (object *attr = attr_offset_new(gensym(name), gensym("char"), 0, nullptr, nullptr,
                                       qlong(offset)))
        class_addattr(c, attr);
}

} // namespace

namespace qor {

RemoteAddress remote_address_split(const char *url) {
    RemoteAddress where;
    std::string rest(url ? url : "");
    size_t scheme = rest.find("://");
    if (scheme != std::string::npos)
        rest.erase(0, scheme + 3);
    if (rest.size() > 2047)
        rest.resize(2047);
    size_t colon = rest.find(':');
    if (colon == std::string::npos) {
        where.is_local = true;
        where.host = rest;
        return where;
    }
    where.host = rest.substr(0, colon);
    where.port = std::atoi(rest.c_str() + colon + 1);
    return where;
}

qlong remote_content_cap() { return line_cap.load(); }

int remote_read_timeout() { return read_timeout_ms.load(); }

// The new time-out applies from the next wait on, the new cap from the next line. A negative
// time-out reaches poll unchanged and means waiting without limit.
void remote_set_limits(int read_timeout, qlong max_line) {
    read_timeout_ms.store(read_timeout);
    line_cap.store(max_line);
}

void tcpconnection_initclass() {
    qorclass *c = class_new("tcpconnection", as_method(connection_new), as_method(connection_free),
                            sizeof(tcpconnection), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(connection_connect), "connect", ATOM_CANT, 0);
    class_addmethod(c, as_method(connection_disconnect), "disconnect", ATOM_CANT, 0);
    class_addmethod(c, as_method(connection_startlistening), "startlistening", ATOM_GIMME, 0);
    class_addmethod(c, as_method(connection_stoplistening), "stoplistening", ATOM_CANT, 0);
    class_addmethod(c, as_method(connection_isconnected), "isconnected", ATOM_CANT, 0);
    class_addmethod(c, as_method(connection_write), "write", ATOM_CANT, 0);
    class_addmethod(c, as_method(connection_read), "read", ATOM_CANT, 0);
    class_addmethod(c, as_method(connection_readline), "readline", ATOM_CANT, 0);
    class_addmethod(c, as_method(connection_waitforclientdisconnect), "waitforclientdisconnect",
                    ATOM_CANT, 0);
    add_char_attribute(c, "handleimmediate", offsetof(tcpconnection, handleimmediate));
    add_char_attribute(c, "wantsprefix", offsetof(tcpconnection, wantsprefix));
    gensym("handleconnection");
    class_register(gensym("nobox"), c);
    // connection_new allocates from this pointer, so it is set only once the class is complete and
    // registered.
    connection_class = c;
}

} // namespace qor

/* ---- The C calls: the messages' own code, behind one check ---- */

namespace {

// Guards the cast: null or an object of another class gives null. Comparing pointers is enough
// because gensym returns the same symbol for the same name.
tcpconnection *as_connection(object *x) {
    static symbol *const name = gensym("tcpconnection");
    return x && object_classname(x) == name ? reinterpret_cast<tcpconnection *>(x) : nullptr;
}

} // namespace

qerr tcpconnection_connect(object *connection, const char *url) {
    tcpconnection *x = as_connection(connection);
    return x && url ? qerr(as_long(connection_connect(x, url))) : qerr(QERR_GENERIC);
}

qerr tcpconnection_disconnect(object *connection) {
    tcpconnection *x = as_connection(connection);
    return x ? qerr(as_long(connection_disconnect(x))) : qerr(QERR_GENERIC);
}

qerr tcpconnection_startlistening(object *connection, symbol *s, qlong argc, atom *argv) {
    tcpconnection *x = as_connection(connection);
    return x ? qerr(as_long(connection_startlistening(x, s, argc, argv))) : qerr(QERR_GENERIC);
}

qerr tcpconnection_stoplistening(object *connection) {
    tcpconnection *x = as_connection(connection);
    return x ? qerr(as_long(connection_stoplistening(x))) : qerr(QERR_GENERIC);
}

qlong tcpconnection_isconnected(object *connection) {
    tcpconnection *x = as_connection(connection);
    return x ? as_long(connection_isconnected(x)) : 0;
}

qlong tcpconnection_write(object *connection, const void *data, qlong length) {
    tcpconnection *x = as_connection(connection);
    return x ? as_long(connection_write(x, data, length)) : 0;
}

// A refused object gives -1 here but 0 from tcpconnection_write, matching what the methods
// themselves return on failure.
qlong tcpconnection_read(object *connection, void *buffer, qlong length) {
    tcpconnection *x = as_connection(connection);
    return x ? as_long(connection_read(x, buffer, length)) : -1;
}

qerr tcpconnection_readline(object *connection, char **line, qlong *length) {
    tcpconnection *x = as_connection(connection);
    if (!x) {
        // The outputs are cleared for a refused object too, so a caller never sees stale values
        // after an error.
        if (line)
            *line = nullptr;
        if (length)
            *length = 0;
        return QERR_GENERIC;
    }
    return qerr(as_long(connection_readline(x, line, length)));
}

qerr tcpconnection_waitforclientdisconnect(object *connection) {
    tcpconnection *x = as_connection(connection);
    return x ? qerr(as_long(connection_waitforclientdisconnect(x))) : qerr(QERR_GENERIC);
}
