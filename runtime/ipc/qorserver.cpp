/*
** runtime/ipc/qorserver.cpp
** The remote-object server ("qorserver"): the process's one instance, its
** listener, starting and stopping it, and the URL this process calls its
** peer at. Requests are handed over in qorserver_service.cpp and answered
** in qorserver_requests.cpp.
*/
#include "runtime/ipc/qorserver_internal.h"
#include "core/classes/class_record.h"
#include "runtime/runtime_entries.h"
#include "core/utilities/c_edge.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/remote.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>

namespace qor {

namespace {

// Peers of this program expect these names: the default server listens
// on the first and calls its peer at the second.
constexpr const char *kDefaultPeerName = "juv64_812";
constexpr const char *kDefaultListenName = "juv64_812_LS";

qorclass *server_class = nullptr;
// The server that qorserver_instance reports, atomic because it can be asked for from different
// threads. A server made later replaces an earlier one here.
std::atomic<QorServer *> instance{nullptr};

void server_freeinstance(void *) {
    if (QorServer *x = instance.load())
        object_free(x);
}

void *server_new() {
    auto *x = static_cast<QorServer *>(object_alloc(server_class));
    if (!x)
        return nullptr;
    // Every field gets a value before the first step that can fail, because object_free below runs
    // server_free on the half-made object, and that tests these pointers.
    x->objects = nullptr;
    x->listener = nullptr;
    x->next_id = 1;
    atom_setlong(&x->start_param, 0);
    x->remote_url = nullptr;
    x->pending = nullptr;
    x->service = nullptr;
    x->closing = false;
    bool made = edge([x] {
        x->objects = new std::map<qlong, object *>;
        x->pending = new std::list<QorServerContext *>;
    });
    // Connection threads set this element after queueing a request, which moves the serving off
    // their threads.
    x->service = qelem_new(x, [](void *) { qorserver_serviceconnections(0); });
    if (!made || !x->service) {
        object_free(x);
        return nullptr;
    }
    // Published last, when the lists and the queue element exist, so nobody finds a half-made
    // server.
    instance.store(x);
    gensym("s_qorserver_instance")->thing = &x->ob;
    quittask_install(server_freeinstance, nullptr);
    return x;
}

void server_free(QorServer *x) {
    // Must come first: it joins the connection threads, which use the pending list and the queue
    // element freed below.
    qorserver_stop(&x->ob);
    // Freeing an older server must not unregister a newer one that has taken its place.
    if (instance.load() == x) {
        instance.store(nullptr);
        gensym("s_qorserver_instance")->thing = nullptr;
        quittask_remove(server_freeinstance);
    }
    if (x->objects) {
        for (auto &[id, record] : *x->objects)
            object_free(record);
    }
    if (x->service)
        qelem_free(x->service);
    delete x->objects;
    delete x->pending;
}

/* The listener starts from the main queue, after whatever started the
   server has finished. */
void server_startlistening(QorServer *x, symbol *, short argc, atom *argv) {
    // The server may have been stopped between qorserver_start and this deferred call; the
    // listener is then null and there is nothing to start.
    if (!x->listener || argc < 1)
        return;
    atom args[2] = {argv[0], {}};
    // The second atom names the object that receives "handleconnection" for each client: this
    // server.
    atom_setobj(args + 1, x);
    symbol *s = gensym("startlistening");
    // A result other than zero is a failure. It can only be posted, since qorserver_start has
    // already returned QERR_NONE.
    if (reinterpret_cast<qlong>(object_method(x->listener, s, s, reinterpret_cast<void *>(2), args))) {
        if (atom_gettype(argv) == ATOM_LONG)
            error("qorserver: cannot listen on port %ld", long(atom_getlong(argv)));
        else
            error("qorserver: cannot listen on the local socket %s", atom_getsym(argv)->name);
    }
}

void *server_start_method(QorServer *x, symbol *s, qlong argc, atom *argv) {
    return reinterpret_cast<void *>(qlong(qorserver_start(&x->ob, s, argc, argv)));
}

void *server_stop_method(QorServer *x) {
    return reinterpret_cast<void *>(qlong(qorserver_stop(&x->ob)));
}

void *server_handleconnection(QorServer *x, object *connection);

} // namespace

QorServer *qorserver_instance() { return instance.load(); }

// Made once and never destroyed: threads may still wait on them at exit.
std::mutex &qorserver_lock() {
    static auto *lock = new std::mutex;
    return *lock;
}

std::condition_variable &qorserver_wake() {
    static auto *wake = new std::condition_variable;
    return *wake;
}

void qorserver_initclasses() {
    static std::once_flag once;
    // The flag is used up even when class_new fails, so a later call does not try again.
    std::call_once(once, [] {
        qorclass *c = class_new("qorserver", as_method(server_new), as_method(server_free),
                                sizeof(QorServer), nullptr, 0);
        if (!c)
            return;
        class_addmethod(c, as_method(server_start_method), "start", ATOM_CANT, 0);
        class_addmethod(c, as_method(server_stop_method), "stop", ATOM_CANT, 0);
        class_addmethod(c, as_method(server_handleconnection), "handleconnection", ATOM_CANT, 0);
        if (object *attr = attr_offset_new(gensym("startparam"), gensym("atom"), 0, nullptr,
                                           nullptr, qlong(offsetof(QorServer, start_param))))
            class_addattr(c, attr);
        class_register(gensym("nobox"), c);
        server_class = c;
        qorservercontext_classes_init();
    });
}

namespace {

/* Stopping: no request is taken any more, and the connection threads
   that wait for answers stop waiting, so that the listener can join them.
   The requests not yet served are handed back, for freeing once their
   threads are gone. */
std::list<QorServerContext *> release_requests(QorServer *x) {
    std::list<QorServerContext *> waiting;
    if (!x->pending)
        return waiting;
    {
        // Setting the flag and emptying the list under one lock leaves a connection thread two
        // outcomes: its request was queued before and is in the swapped list, or it sees the flag
        // and frees its own request.
        std::lock_guard<std::mutex> hold(qorserver_lock());
        x->closing = true;
        waiting.swap(*x->pending);
    }
    for (QorServerContext *context : waiting)
        qorservercontext_abandon(context);
    if (systhread_ismainthread())
        qorserver_abandon_serving(x);
    return waiting;
}

// Carries one request from reading to answer on the connection's thread: read it, queue it for the
// service element, sleep until it is answered or abandoned, then close the connection. Until a
// context exists this method frees the connection itself; after that the context owns it. Returns
// null once answered, otherwise -1.
void *server_handleconnection(QorServer *x, object *connection) {
    RemoteMessage m;
    // The request is read here, on the connection's own thread.
    if (remote_message_read(remote_connection_source(connection), m, remote_content_cap()) !=
        QERR_NONE) {
        remote_trace("qorserver_handleconnection: unreadable request\n");
        object_free(connection);
        return reinterpret_cast<void *>(-1);
    }
    QorServerContext *context = qorservercontext_new(x, connection);
    if (!context) {
        // No context took the message over, so its contents are released here.
        remote_message_clear(m);
        object_free(connection);
        return reinterpret_cast<void *>(-1);
    }
    context->message = m;
    {
        std::unique_lock<std::mutex> hold(qorserver_lock());
        // Tested under the same lock as the push, so no request can slip into the list after
        // release_requests has emptied it.
        if (x->closing) {
            hold.unlock();
            object_free(context); // and the connection with it
            return reinterpret_cast<void *>(-1);
        }
        x->pending->push_back(context);
        qorserver_wake().notify_all();
    }
    // Set after the push, so the service run it causes finds the request in the list.
    qelem_set(x->service);
    {
        std::unique_lock<std::mutex> hold(*context->lock);
        // The condition is tested before sleeping too, so an answer that came before this thread
        // got here is not missed.
        context->answered->wait(hold, [context] { return context->done || context->abandoned; });
        // Stopped first: the main thread keeps the request and answers it
        // if it is being served; this thread touches it no more.
        if (context->abandoned)
            return reinterpret_cast<void *>(-1);
    }
    // The client is given time to finish before the pipe or socket is closed on it.
    object_method(connection, gensym("waitforclientdisconnect"));
    object_method(connection, gensym("disconnect"));
    // The last use of the context on this thread; it follows both messages because the context
    // owns the connection they go to.
    qelem_set(context->free_element);
    return nullptr;
}

} // namespace

} // namespace qor

using namespace qor;

object *qorserver_new(void) {
    // Registers the classes if that has not happened yet; object_new could not find "qorserver"
    // otherwise.
    qorremote_init();
    return static_cast<object *>(object_new(gensym("nobox"), gensym("qorserver")));
}

qerr qorserver_start(object *server, symbol *, qlong argc, atom *argv) {
    if (!server || object_classname(server) != gensym("qorserver") || (argc > 0 && !argv))
        return QERR_GENERIC;
    auto *x = reinterpret_cast<QorServer *>(server);
    // A start is a restart. This runs before the port is checked, so a refused port still leaves a
    // running server stopped.
    qorserver_stop(server);
    atom where;
    if (argc > 0 && atom_gettype(argv) == ATOM_LONG) {
        const qlong port = atom_getlong(argv);
        // 65535 is refused because the peer is called at the next port up; 65534 is the highest
        // that leaves room for it.
        if (port <= 0 || port >= 65535)
            return QERR_GENERIC;
        atom_setlong(&x->start_param, port);
        atom_setlong(&where, port);
        // Listening on 7000 means calling the peer at 7001.
        x->remote_url = gensym(("qorremote://127.0.0.1:" + std::to_string(port + 1)).c_str());
    } else {
        // Reached without arguments and also when the first atom is not a long; its value is then
        // ignored. The start parameter keeps the peer's name, not the one listened on.
        atom_setsym(&x->start_param, gensym(kDefaultPeerName));
        atom_setsym(&where, gensym(kDefaultListenName));
        x->remote_url = gensym(kDefaultPeerName);
    }
    x->listener = static_cast<object *>(object_new(gensym("nobox"), gensym("tcpconnection")));
    if (!x->listener)
        return QERR_GENERIC;
    // Success from here means only that a listener object exists; whether it can listen is found
    // out in the deferred call.
    defer_low(x, reinterpret_cast<deferfn>(server_startlistening), nullptr, 1, &where);
    return QERR_NONE;
}

qerr qorserver_stop(object *server) {
    if (!server || object_classname(server) != gensym("qorserver"))
        return QERR_GENERIC;
    auto *x = reinterpret_cast<QorServer *>(server);
    // Before the listener is stopped: its join would otherwise wait for threads that are
    // themselves waiting for answers.
    std::list<QorServerContext *> waiting = release_requests(x);
    qerr r = QERR_GENERIC;
    if (x->listener) {
        // Joins every connection thread: none outlives the listener.
        r = qerr(reinterpret_cast<qlong>(object_method(x->listener, gensym("stoplistening"))));
        object_free(x->listener);
        x->listener = nullptr;
    }
    // Only after the join, since until then a connection thread may still be holding its context's
    // lock.
    for (QorServerContext *context : waiting)
        object_free(context);
    std::lock_guard<std::mutex> hold(qorserver_lock());
    // Lowered at the end, so that a later start takes requests again.
    x->closing = false;
    return r;
}

symbol *qorserver_getremoteurl(void) {
    // With a server present the command line is not looked at; the URL is null until that server
    // has been started.
    if (QorServer *x = qorserver_instance())
        return x->remote_url;
    const char *line = g_qorapp_commandline;
    const char *sms = line ? std::strstr(line, "/sms ") : nullptr;
    if (!sms)
        return nullptr;
    // Skips the five characters of "/sms " and keeps what stands before the next space: "/sms 7000
    // x" gives "7000". Two spaces after the switch give an empty word, and so null.
    std::string word(sms + 5);
    word = word.substr(0, word.find(' '));
    qlong argc = 0;
    atom *argv = nullptr;
    if (word.empty() || atom_setparse(&argc, &argv, word.c_str()) != QERR_NONE || argc < 1) {
        sysmem_freeptr(argv);
        return nullptr;
    }
    symbol *qor = gensym("qor");
    if (qor->thing)
        typedmess(qor->thing, gensym("startqorserver"), 1, argv);
    sysmem_freeptr(argv);
    // Asked for again because the message may have created a server; if it did not, the result is
    // null.
    QorServer *x = qorserver_instance();
    return x ? x->remote_url : nullptr;
}
