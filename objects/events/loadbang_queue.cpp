/*
** objects/events/loadbang_queue.cpp
** The load-bang queue: every patcher made waits here, newest first, until
** its document is loaded or the outermost box creation that loaded it
** ends; then each patcher of a nesting gets "loadbang", subpatchers
** before the patcher holding them. A patcher freed before that leaves it.
**
** The queue is a list of its own rather than a chain through the
** patchers: a patcher queued a second time keeps its one place, where a
** chain would link it to itself and the drain would never end.
*/
#include "objects/events/loadbang_queue.h"

#include "patcher/patchers/patcher_object.h"

#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <algorithm>
#include <vector>

namespace {

// Patchers are made, freed and banged on the main thread only.
std::vector<object *> &queue() {
    static std::vector<object *> q;
    return q;
}

qlong g_suspended = 0;
// Guards against re-entry on the main thread while a drain runs; it is
// no lock.
bool g_draining = false;

void *bang_one(object *patcher, void *) {
    loadbang_deleteobject(patcher);
    object_method(patcher, gensym("loadbang"));
    return nullptr;
}

// Post-order: a patcher after everything nested in it.
void bang_nesting(object *patcher) {
    eventcontext_begin(EVENTCONTEXT_LOADING, EVENTCONTEXT_VARIANT_LOADBANG, nullptr, patcher);
    jpatcher_traverse_flags(patcher, bang_one, nullptr, nullptr, 2);
    eventcontext_end();
}

// A document being built: its patchers wait for the loader to bang them
// once it is whole. Work done by a load bang is no part of a load, though
// the bang runs in a loading context: what it loads is drained at once.
bool building_document() {
    for (eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_LOADING)
            return c->variant != EVENTCONTEXT_VARIANT_LOADBANG;
    return false;
}

} // namespace

extern "C" {

void loadbang_queueobject(object *patcher) {
    if (!patcher || !jpatcher_is_patcher(patcher) || qor::loadbang_isqueued(patcher))
        return;
    queue().insert(queue().begin(), patcher);
}

void loadbang_deleteobject(object *patcher) { std::erase(queue(), patcher); }

void loadbang_clearqueue(void) {
    if (g_draining)
        return;
    if (g_qor_debug)
        post("loadbang_clearqueue");
    queue().clear();
}

void loadbang_patcher(object *patcher) {
    if (patcher)
        bang_nesting(patcher);
}

// A patcher queued by a load bang goes to the head, so the next pass
// takes it before the older ones.
qlong loadbang_dequeue(void) {
    if (g_draining)
        return 0;
    g_draining = true;
    while (!queue().empty()) {
        object *head = queue().front();
        bang_nesting(head);
        loadbang_deleteobject(head); // whatever its traversal reached
    }
    g_draining = false;
    return 0;
}

qlong loadbang_suspend(void) {
    if (g_suspended++ == 0)
        loadbang_clearqueue();
    return g_suspended;
}

void loadbang_resume(void) {
    if (g_suspended > 0 && --g_suspended == 0 && !building_document())
        loadbang_dequeue();
}

qlong loadbang_suspended(void) { return g_suspended; }

} // extern "C"

namespace qor {

bool loadbang_isqueued(object *patcher) {
    return std::find(queue().begin(), queue().end(), patcher) != queue().end();
}

} // namespace qor
