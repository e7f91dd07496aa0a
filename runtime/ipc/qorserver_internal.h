/*
** runtime/ipc/qorserver_internal.h
** What the remote-object server's files share: the server and request
** records, the servicing that a main thread waiting in a remote read
** shares with the queue element, and the requests' handlers.
*/
#pragma once

#include "runtime/ipc/ipc_internal.h"
#include "qor/qelem.h"
#include "qor/types.h"

#include <condition_variable>
#include <list>
#include <map>
#include <mutex>

namespace qor {

struct QorServerContext;

struct QorServer {
    object ob;
    std::map<qlong, object *> *objects; // id -> registration record
    object *listener;
    qlong next_id; // main thread only; never reused
    atom start_param;
    symbol *remote_url;
    std::list<QorServerContext *> *pending; // under qorserver_lock()
    qelem *service;
    bool closing; // under qorserver_lock(): stopping, no request is taken
};

/* The lock of the pending requests and the wake-up of a main thread that
   waits in a remote read: a request came, or the read ended. They outlive
   any server, since a request served during such a wait may free it. */
std::mutex &qorserver_lock();
std::condition_variable &qorserver_wake();

/* One request, read on its connection's thread and served on the main
   thread. */
struct QorServerContext {
    object ob;
    QorServer *server;
    object *connection;
    RemoteMessage message;
    std::mutex *lock;
    std::condition_variable *answered;
    bool done;      // answered: the connection's thread closes and frees it
    bool abandoned; // the server stopped first: the main thread frees it
    qelem *free_element;
};

/* The process's one server, or null. */
QorServer *qorserver_instance();

/* Registers the server's classes (the server, the request, the
   registration record); once. */
void qorserver_initclasses();

/* The request classes' records and handlers. */
QorServerContext *qorservercontext_new(QorServer *server, object *connection);
void qorservercontext_classes_init();
/* Serves one request on the main thread: answers it (an unknown selector
   gets "<selector>_response" with error -1) and frees its message. */
void qorservercontext_process(QorServerContext *context);
/* The server is stopping: the request's connection thread stops waiting
   for its answer and leaves the request, connection included, to the
   main thread. Main thread. */
void qorservercontext_abandon(QorServerContext *context);
/* Abandons the requests of a server being served on this main thread
   right now (a request may stop the server that serves it); their answers
   still go out when they are done. */
void qorserver_abandon_serving(QorServer *server);

/* Serves the pending requests; from a waiting read, those flagged to be
   held back stay queued. */
void qorserver_serviceconnections(qlong from_read);
/* Whether a request that may be served now waits (none without a
   server). Caller holds qorserver_lock(). */
bool qorserver_servable_locked(QorServer *server, qlong from_read);
/* The number of requests waiting for the main thread; 0 without a
   server. */
qlong qorserver_connectionspending();

/* Writes one message to a connection, traced; 0 or -1. */
qerr qorremote_sendmessage(object *connection, symbol *selector, qlong argc, const atom *argv,
                           qlong flags, qlong content_length, const char *content);

/* Reads one message from a connection; on the main thread with a server
   running, this process's requests are served while the read waits. */
qerr qorremote_readmessage(object *connection, RemoteMessage &m);
/* The same read on the calling thread, whatever thread it is, traced. */
qerr qorremote_doreadmessage(object *connection, RemoteMessage &m);

} // namespace qor
