/*
** runtime/ipc/qorserver_service.cpp
** Serving the remote-object server's pending requests on the main thread:
** from its queue element, or from a main thread that waits for a remote
** response of its own and so must keep answering its peer. The request
** being served is the one whose content qorserver_getcontent hands out.
*/
#include "runtime/ipc/qorserver_internal.h"
#include "qor/object.h"
#include "qor/remote.h"
#include "qor/systhread.h"

#include <cassert>
#include <vector>

namespace qor {

namespace {

// The requests being served, outermost first: servicing nests while a
// request's own remote call waits. Main thread only; the last is the one
// whose content qorserver_getcontent hands out.
std::vector<QorServerContext *> serving;

QorServerContext *current() { return serving.empty() ? nullptr : serving.back(); }

bool held_back(const QorServerContext *context, qlong from_read) {
    return from_read && (context->message.flags & REMOTE_FLAGS_HOLDBACK);
}

/* The first request that may be served now, taken off the list. */
QorServerContext *take_servable(QorServer *server, qlong from_read) {
    std::lock_guard<std::mutex> hold(qorserver_lock());
    for (auto it = server->pending->begin(); it != server->pending->end(); ++it) {
        if (!held_back(*it, from_read)) {
            QorServerContext *context = *it;
            server->pending->erase(it);
            return context;
        }
    }
    return nullptr;
}

} // namespace

bool qorserver_servable_locked(QorServer *server, qlong from_read) {
    if (!server)
        return false;
    for (const QorServerContext *context : *server->pending)
        if (!held_back(context, from_read))
            return true;
    return false;
}

void qorserver_serviceconnections(qlong from_read) {
    assert(systhread_ismainthread());
    QorServer *server;
    // A request may stop and free the server: it is fetched again each time.
    while ((server = qorserver_instance())) {
        QorServerContext *context = take_servable(server, from_read);
        if (!context)
            break;
        serving.push_back(context);
        qorservercontext_process(context);
        serving.pop_back();
        bool abandoned;
        {
            std::lock_guard<std::mutex> hold(*context->lock);
            abandoned = context->abandoned;
            context->done = !abandoned;
            context->answered->notify_all();
        }
        // Its thread was joined when the server stopped: it is ours now.
        if (abandoned)
            object_free(context);
    }
    // What a waiting read held back is served by the queue element once
    // the read is over.
    if (from_read && (server = qorserver_instance()) && qorserver_connectionspending())
        qelem_set(server->service);
}

qlong qorserver_connectionspending() {
    std::lock_guard<std::mutex> hold(qorserver_lock());
    QorServer *server = qorserver_instance();
    return server ? qlong(server->pending->size()) : 0;
}

void qorserver_abandon_serving(QorServer *server) {
    assert(systhread_ismainthread());
    for (QorServerContext *context : serving)
        if (context->server == server)
            qorservercontext_abandon(context);
}

} // namespace qor

qerr qorserver_getcontent(qlong *content_length, char **content) {
    qor::QorServerContext *context = systhread_ismainthread() ? qor::current() : nullptr;
    if (content_length)
        *content_length = context ? context->message.content_length : 0;
    if (content)
        *content = context ? context->message.content : nullptr;
    return context ? QERR_NONE : QERR_GENERIC;
}
