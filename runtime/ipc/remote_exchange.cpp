/*
** runtime/ipc/remote_exchange.cpp
** Sending and reading one remote-object message over a connection, with
** trace lines. A main thread that waits for a response keeps serving its
** own server's requests while a reader thread waits for the bytes: the
** peer may call back before it answers.
*/
#include "runtime/ipc/qorserver_internal.h"
#include "core/utilities/c_edge.h"
#include "qor/atom.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <atomic>
#include <thread>

namespace qor {

namespace {

std::atomic<int> read_number{0};

const char *thread_name() { return systhread_ismainthread() ? "main" : "secondary"; }

} // namespace

qerr qorremote_doreadmessage(object *connection, RemoteMessage &m) {
    m = RemoteMessage{};
    const qerr r = edge(qerr(QERR_GENERIC), [&] {
        return remote_message_read(remote_connection_source(connection), m, remote_content_cap());
    });
    remote_trace("qorremote_readmessage out(%d): err=%d s=%s argc=%d flags=%d contentlength=%d\n",
                 ++read_number, int(r), m.selector ? m.selector->name : "", int(m.argc),
                 int(m.flags), int(m.content_length));
    return r;
}

qerr qorremote_sendmessage(object *connection, symbol *selector, qlong argc, const atom *argv,
                           qlong flags, qlong content_length, const char *content) {
    if (content_length < 0 || (content_length > 0 && !content))
        return QERR_GENERIC;
    if (remote_trace_on()) {
        char *words = nullptr;
        qlong size = 0;
        if (argc > 0 && argv)
            atom_gettext(argc, argv, &size, &words, 4);
        remote_trace("qorremote_sendmessage: (%s thread) [%s%s%s]\n", thread_name(),
                     remote_message_header(selector, flags, content_length).c_str(),
                     words && *words ? " " : "", words ? words : "");
        sysmem_freeptr(words);
    }
    const qerr r = edge(qerr(QERR_GENERIC), [&] {
        return remote_message_write(remote_connection_sink(connection), selector, argc, argv,
                                    flags, content_length, content);
    });
    remote_trace("qorremote_sendmessage: out err=%d\n", int(r));
    return r;
}

qerr qorremote_readmessage(object *connection, RemoteMessage &m) {
    m = RemoteMessage{};
    QorServer *server = systhread_ismainthread() ? qorserver_instance() : nullptr;
    if (!server)
        return qorremote_doreadmessage(connection, m);
    struct Reader {
        RemoteMessage m;
        qerr result = QERR_GENERIC;
        bool done = false; // under qorserver_lock()
    } reader;
    std::thread thread;
    bool started = edge([&] {
        thread = std::thread([&reader, connection] {
            const qerr r = qorremote_doreadmessage(connection, reader.m);
            std::lock_guard<std::mutex> hold(qorserver_lock());
            reader.result = r;
            reader.done = true;
            qorserver_wake().notify_all();
        });
    });
    if (!started)
        return qorremote_doreadmessage(connection, m);
    for (;;) {
        qorserver_serviceconnections(1);
        std::unique_lock<std::mutex> hold(qorserver_lock());
        if (reader.done)
            break;
        // The server may have gone meanwhile; the instance is only changed
        // on this thread.
        if (!qorserver_servable_locked(qorserver_instance(), 1))
            qorserver_wake().wait(hold);
    }
    thread.join();
    m = reader.m;
    return reader.result;
}

} // namespace qor
