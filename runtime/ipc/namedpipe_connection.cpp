/*
** runtime/ipc/namedpipe_connection.cpp
** The named-pipe connection object ("namedpipeconnection"): the stream
** connection's messages over JUCE named pipes, always in the per-user
** private folder, so only this user can open one. A listener learns of a
** client from the client's first byte, which it keeps for the connection
** it hands over. A pipe carries one conversation at a time, so the
** listener waits for the connection it handed over to end before it
** listens again. The threads it hands connections over on are its own,
** joined when it stops.
*/
#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "runtime/ipc/connection_crew.h"
#include "runtime/ipc/ipc_internal.h"
#include "runtime/ipc/namedpipe_connection.h"
#include "runtime/runtime_entries.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int kListenSliceMs = 5;
constexpr int kRestWaitMs = 1;
constexpr int kDrainWaitMs = 5;

qorclass *pipe_class = nullptr;

/* The turn of one handed-over connection: the listener waits for it to
   end before it opens the pipe to the next client. */
struct Turn {
    std::mutex lock;
    std::condition_variable ended;
    bool over = false;
    void end() {
        std::lock_guard<std::mutex> hold(lock);
        over = true;
        ended.notify_all();
    }
};

/* A pipe carries one conversation at a time; the listener and the
   connection it handed over share it (JUCE removes the pipe's files when
   the last holder lets go). */
using SharedPipe = std::shared_ptr<juce::NamedPipe>;

struct namedpipeconnection {
    object ob;
    SharedPipe *pipe; // null when none
    std::thread *listen_thread;
    qor::ConnectionCrew *crew; // of a listener: the threads it handed connections to
    std::mutex *lock; // the listener's pipe, which stopping closes
    std::atomic<bool> stop;
    object *handler;
    symbol *name;
    char peeked;
    char has_peeked;
    std::shared_ptr<Turn> *turn; // of a handed-over connection
    char handleimmediate;
};

void *as_result(qlong v) { return reinterpret_cast<void *>(v); }

int read_wait_ms() { return qor::remote_read_timeout(); }

juce::NamedPipe *pipe_of(namedpipeconnection *x) { return x->pipe ? x->pipe->get() : nullptr; }

/* The pipe's full path in the private folder; empty for a name that is
   not one plain item. */
std::string pipe_path(symbol *name) {
    const char *n = name ? name->name : nullptr;
    if (!n || !*n || std::strchr(n, '/') || !std::strcmp(n, ".") || !std::strcmp(n, ".."))
        return {};
    std::string folder = qor::remote_private_folder();
    return folder.empty() ? std::string() : folder + "/" + n;
}

void *pipe_new() {
    auto *x = static_cast<namedpipeconnection *>(object_alloc(pipe_class));
    if (!x)
        return nullptr;
    x->pipe = nullptr;
    x->listen_thread = nullptr;
    x->crew = nullptr;
    x->lock = nullptr;
    new (&x->stop) std::atomic<bool>(false);
    x->handler = nullptr;
    x->name = nullptr;
    x->peeked = 0;
    x->has_peeked = 0;
    x->turn = nullptr;
    x->handleimmediate = 0;
    if (!qor::edge([x] { x->lock = new std::mutex; })) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void *pipe_stoplistening(namedpipeconnection *x);

void end_turn(namedpipeconnection *x) {
    if (x->turn) {
        (*x->turn)->end();
        delete x->turn;
        x->turn = nullptr;
    }
}

void drop_pipe(namedpipeconnection *x) {
    delete x->pipe;
    x->pipe = nullptr;
}

void pipe_free(namedpipeconnection *x) {
    pipe_stoplistening(x);
    delete x->crew;
    end_turn(x);
    drop_pipe(x);
    delete x->lock;
}

void *pipe_connect(namedpipeconnection *x, const char *name) {
    std::string path = pipe_path(name ? gensym(name) : nullptr);
    if (path.empty())
        return as_result(-1);
    SharedPipe opened;
    // JUCE's own open gives up after 200 ms.
    bool made = qor::edge(false, [&] {
        opened = std::make_shared<juce::NamedPipe>();
        if (!opened->openExisting(path))
            return false;
        // A client before us leaves a zero byte behind when it closes.
        char stale;
        while (opened->read(&stale, 1, 0) == 1) {
        }
        drop_pipe(x);
        x->pipe = new SharedPipe(std::move(opened));
        return true;
    });
    return as_result(made ? 0 : -1);
}

void *pipe_disconnect(namedpipeconnection *x) {
    // A listener's pipe is its listen thread's: that thread goes first.
    const bool had = x->pipe || x->listen_thread;
    pipe_stoplistening(x);
    if (!had)
        return as_result(-1);
    drop_pipe(x);
    end_turn(x);
    return as_result(0);
}

void *pipe_isconnected(namedpipeconnection *x) {
    return as_result(pipe_of(x) && pipe_of(x)->isOpen() ? 1 : 0);
}

void *pipe_write(namedpipeconnection *x, const void *data, qlong length) {
    if (!pipe_of(x) || !data || length <= 0 || length > INT32_MAX)
        return as_result(0);
    // Bounded: a pipe whose reader has gone would otherwise be waited on
    // for ever.
    int n = pipe_of(x)->write(data, int(length), read_wait_ms());
    return as_result(n < 0 ? 0 : n);
}

qlong pipe_read_bytes(namedpipeconnection *x, char *buffer, qlong length) {
    if (!pipe_of(x) || !buffer || length <= 0 || length > INT32_MAX)
        return 0;
    if (x->has_peeked) {
        buffer[0] = x->peeked;
        x->has_peeked = 0;
        if (length == 1)
            return 1;
        int rest = pipe_of(x)->read(buffer + 1, int(length - 1), kRestWaitMs);
        return rest > 0 ? 1 + rest : 1;
    }
    return pipe_of(x)->read(buffer, int(length), read_wait_ms());
}

void *pipe_read(namedpipeconnection *x, void *buffer, qlong length) {
    return as_result(pipe_read_bytes(x, static_cast<char *>(buffer), length));
}

void *pipe_readline(namedpipeconnection *x, char **line, qlong *length) {
    if (!line || !length)
        return as_result(-1);
    *line = nullptr;
    *length = 0;
    if (!pipe_of(x) || !pipe_of(x)->isOpen())
        return as_result(-1);
    qlong taken = 0;
    const qlong cap = qor::remote_content_cap();
    auto next = [x, &taken, cap](char &c) {
        if (++taken > cap)
            return -1;
        return pipe_read_bytes(x, &c, 1) == 1 ? 1 : -1;
    };
    return as_result(qor::edge(qerr(QERR_GENERIC), [&] { return qor::line_read(next, line, length); }));
}

/* A pipe never reports its writer gone: what the client still sends is
   taken until the pipe stays quiet. */
void *pipe_waitforclientdisconnect(namedpipeconnection *x) {
    char c;
    while (pipe_of(x) && pipe_of(x)->isOpen() && pipe_of(x)->read(&c, 1, kDrainWaitMs) == 1) {
    }
    return as_result(0);
}

void hand_over(namedpipeconnection *listener, namedpipeconnection *connection) {
    object *handler = listener->handler;
    auto handle = [handler, connection] {
        object_method(handler, gensym("handleconnection"), connection);
    };
    if (listener->handleimmediate) {
        handle();
        return;
    }
    if (!qor::edge(false, [&] { return listener->crew->start(-1, handle); })) {
        qor::remote_trace("namedpipeconnection_listenthread: systhread_create returned error %x\n", 1);
        object_free(connection);
    }
}

/* The next client's first byte: false when stopped or the pipe failed.
   Zero bytes are what closing a pipe leaves behind, not a client. */
bool first_byte(namedpipeconnection *x, juce::NamedPipe &pipe, char &first) {
    while (!x->stop.load()) {
        if (pipe.read(&first, 1, kListenSliceMs) == 1) {
            if (first != 0)
                return true;
            continue;
        }
        if (!pipe.isOpen())
            return false;
    }
    return false;
}

void listen_loop(namedpipeconnection *x) {
    const std::string path = pipe_path(x->name);
    SharedPipe pipe;
    while (!x->stop.load()) {
        x->crew->reap();
        if (!pipe) {
            bool made = qor::edge(false, [&] {
                auto fresh = std::make_shared<juce::NamedPipe>();
                if (!fresh->createNewPipe(path, false))
                    return false;
                std::lock_guard<std::mutex> hold(*x->lock);
                drop_pipe(x);
                x->pipe = new SharedPipe(fresh);
                pipe = fresh;
                return true;
            });
            if (!made) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kListenSliceMs));
                continue;
            }
        }
        char first = 0;
        if (!first_byte(x, *pipe, first)) {
            pipe.reset(); // made again on the next pass, unless stopping
            continue;
        }
        auto *connection = static_cast<namedpipeconnection *>(pipe_new());
        std::shared_ptr<Turn> turn;
        if (!connection || !qor::edge([&] {
                turn = std::make_shared<Turn>();
                connection->turn = new std::shared_ptr<Turn>(turn);
                connection->pipe = new SharedPipe(pipe);
            })) {
            if (connection)
                object_free(connection);
            continue;
        }
        connection->handler = x->handler;
        connection->name = x->name;
        connection->peeked = first;
        connection->has_peeked = 1;
        hand_over(x, connection);
        std::unique_lock<std::mutex> hold(turn->lock);
        while (!turn->over && !x->stop.load())
            turn->ended.wait_for(hold, std::chrono::milliseconds(kListenSliceMs));
    }
}

void *pipe_startlistening(namedpipeconnection *x, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || !argv || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_OBJ)
        return as_result(-1);
    if (pipe_path(atom_getsym(argv)).empty())
        return as_result(-1);
    pipe_stoplistening(x);
    x->stop.store(false);
    x->handler = static_cast<object *>(atom_getobj(argv + 1));
    x->name = atom_getsym(argv);
    bool started = qor::edge([x] {
        if (!x->crew)
            x->crew = new qor::ConnectionCrew;
        x->listen_thread = new std::thread(listen_loop, x);
    });
    return as_result(started ? 0 : -1);
}

void *pipe_stoplistening(namedpipeconnection *x) {
    if (!x->listen_thread)
        return as_result(0);
    x->stop.store(true);
    {
        std::lock_guard<std::mutex> hold(*x->lock);
        if (pipe_of(x))
            pipe_of(x)->close(); // ends the wait for a first byte
    }
    x->listen_thread->join();
    delete x->listen_thread;
    x->listen_thread = nullptr;
    // The pipe they read from is closed: their reads end, and no thread
    // outlives the listener.
    x->crew->stop();
    drop_pipe(x);
    return as_result(0);
}

} // namespace

namespace qor {

void namedpipeconnection_initclass() {
    qorclass *c = class_new("namedpipeconnection", as_method(pipe_new), as_method(pipe_free),
                            sizeof(namedpipeconnection), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(pipe_connect), "connect", ATOM_CANT, 0);
    class_addmethod(c, as_method(pipe_disconnect), "disconnect", ATOM_CANT, 0);
    class_addmethod(c, as_method(pipe_startlistening), "startlistening", ATOM_GIMME, 0);
    class_addmethod(c, as_method(pipe_stoplistening), "stoplistening", ATOM_CANT, 0);
    class_addmethod(c, as_method(pipe_isconnected), "isconnected", ATOM_CANT, 0);
    class_addmethod(c, as_method(pipe_write), "write", ATOM_CANT, 0);
    class_addmethod(c, as_method(pipe_read), "read", ATOM_CANT, 0);
    class_addmethod(c, as_method(pipe_readline), "readline", ATOM_CANT, 0);
    class_addmethod(c, as_method(pipe_waitforclientdisconnect), "waitforclientdisconnect",
                    ATOM_CANT, 0);
    if (object *attr = attr_offset_new(gensym("handleimmediate"), gensym("char"), 0, nullptr,
                                       nullptr, qlong(offsetof(namedpipeconnection, handleimmediate))))
        class_addattr(c, attr);
    class_register(gensym("nobox"), c);
    pipe_class = c;
}

} // namespace qor

/* ---- The C calls: the messages' own code, behind one check ---- */

namespace {

namedpipeconnection *as_connection(object *x) {
    static symbol *const name = gensym("namedpipeconnection");
    return x && object_classname(x) == name ? reinterpret_cast<namedpipeconnection *>(x) : nullptr;
}

qlong as_long(void *v) { return reinterpret_cast<qlong>(v); }

} // namespace

qerr namedpipeconnection_connect(object *connection, const char *name) {
    namedpipeconnection *x = as_connection(connection);
    return x && name ? qerr(as_long(pipe_connect(x, name))) : qerr(QERR_GENERIC);
}

qerr namedpipeconnection_startlistening(object *connection, symbol *s, qlong argc, atom *argv) {
    namedpipeconnection *x = as_connection(connection);
    return x ? qerr(as_long(pipe_startlistening(x, s, argc, argv))) : qerr(QERR_GENERIC);
}

qerr namedpipeconnection_stoplistening(object *connection) {
    namedpipeconnection *x = as_connection(connection);
    return x ? qerr(as_long(pipe_stoplistening(x))) : qerr(QERR_GENERIC);
}

qlong namedpipeconnection_isconnected(object *connection) {
    namedpipeconnection *x = as_connection(connection);
    return x ? as_long(pipe_isconnected(x)) : 0;
}

qlong namedpipeconnection_write(object *connection, const void *data, qlong length) {
    namedpipeconnection *x = as_connection(connection);
    return x ? as_long(pipe_write(x, data, length)) : 0;
}

qlong namedpipeconnection_read(object *connection, void *buffer, qlong length) {
    namedpipeconnection *x = as_connection(connection);
    return x ? as_long(pipe_read(x, buffer, length)) : 0;
}

qerr namedpipeconnection_readline(object *connection, char **line, qlong *length) {
    namedpipeconnection *x = as_connection(connection);
    if (!x) {
        if (line)
            *line = nullptr;
        if (length)
            *length = 0;
        return QERR_GENERIC;
    }
    return qerr(as_long(pipe_readline(x, line, length)));
}

qerr namedpipeconnection_waitforclientdisconnect(object *connection) {
    namedpipeconnection *x = as_connection(connection);
    return x ? qerr(as_long(pipe_waitforclientdisconnect(x))) : qerr(QERR_GENERIC);
}
