/*
** objects/events/open_handlers.cpp
** The list of objects that take documents no other opener takes, newest
** first, and the offer of a document to them.
*/
#include "objects/events/open_handlers.h"

#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <vector>

namespace {

// Handlers come and go and documents are offered on the main thread only.
qor::OpenHandler *g_first = nullptr;

bool is_listed(const qor::OpenHandler *handler) {
    for (auto *h = g_first; h; h = h->next)
        if (h == handler)
            return true;
    return false;
}

void clear_names(qor::OpenHandler *handler) {
    handler->pathname = handler->filename = handler->typecode = gensym("");
}

// The hidden handler stands in for the missing ones for good: once made
// it is never removed, as nothing owns it.
void ensure_one() {
    static qor::OpenHandler hidden;
    if (!g_first && !is_listed(&hidden))
        qor::openhandler_add(&hidden);
}

void record(qor::OpenHandler *handler, const char *name, short path, uint32_t type) {
    char full[PATH_CHARS_MAX] = "";
    if (path_topathname(path, name, full) != QERR_NONE)
        full[0] = '\0';
    char code[5] = "";
    fileformat_typetostring(type, code);
    handler->filename = gensym(name);
    handler->pathname = gensym(full);
    handler->typecode = gensym(code);
    if (handler->taken)
        handler->taken(handler, handler->owner);
}

} // namespace

namespace qor {

void openhandler_add(OpenHandler *handler) {
    if (!handler || is_listed(handler))
        return;
    clear_names(handler);
    handler->next = g_first;
    g_first = handler;
}

void openhandler_remove(OpenHandler *handler) {
    for (OpenHandler **link = &g_first; *link; link = &(*link)->next)
        if (*link == handler) {
            *link = handler->next;
            handler->next = nullptr;
            return;
        }
}

OpenHandler *openhandler_first() { return g_first; }

} // namespace qor

extern "C" {

qlong opened_load(const char *name, short path, uint32_t type) {
    if (!name)
        return 0;
    ensure_one();
    // A handler told of the document may add or remove handlers: the
    // ones to offer it to are chosen first, and each is still asked to be
    // listed when its turn comes.
    std::vector<qor::OpenHandler *> takers;
    for (auto *h = g_first; h; h = h->next)
        if (h->type == type || h->type == qor::OPENHANDLER_ANYTYPE)
            takers.push_back(h);
    qlong taken = 0;
    for (auto *h : takers)
        if (is_listed(h)) {
            record(h, name, path, type);
            taken = 1;
        }
    return taken;
}

} // extern "C"
