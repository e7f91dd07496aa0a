/*
** objects/events/loadbang_queue.cpp
** The load-bang queue: every patcher made waits here, newest first, until
** its document is loaded or the outermost box creation that loaded it
** ends; then each patcher of a nesting gets "loadbang", subpatchers
** before the patcher holding them. A patcher freed before that leaves it.
*/
#include "objects/events/loadbang_queue.h"

#include "patcher/patchers/patcher_object.h"

#include "qor/eventcontext.h"
#include "qor/message.h"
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
int g_sending = 0;

void *bang_one(object *patcher, void *) {
    loadbang_deleteobject(patcher);
    object_method(patcher, gensym("loadbang"));
    return nullptr;
}

} // namespace

extern "C" {

void loadbang_queueobject(object *patcher) {
    if (!patcher || qor::loadbang_isqueued(patcher))
        return;
    queue().insert(queue().begin(), patcher);
}

void loadbang_deleteobject(object *patcher) { std::erase(queue(), patcher); }

void loadbang_clearqueue(void) {
    if (!g_sending)
        queue().clear();
}

void loadbang_patcher(object *patcher) {
    if (!patcher)
        return;
    g_sending++;
    eventcontext_begin(EVENTCONTEXT_LOADING, EVENTCONTEXT_VARIANT_LOADBANG, patcher, patcher);
    jpatcher_traverse_flags(patcher, bang_one, nullptr, nullptr, 2);
    eventcontext_end();
    g_sending--;
}

void loadbang_dequeue(void) {
    while (!queue().empty()) {
        object *head = queue().front();
        loadbang_patcher(head);
        loadbang_deleteobject(head); // also when it holds no patcher
    }
}

qlong loadbang_suspend(void) {
    if (g_suspended++ == 0)
        loadbang_clearqueue();
    return g_suspended;
}

void loadbang_resume(void) {
    if (g_suspended > 0 && --g_suspended == 0 && !jpatcher_loading_eventcontext())
        loadbang_dequeue();
}

} // extern "C"

namespace qor {

bool loadbang_isqueued(object *patcher) {
    return std::find(queue().begin(), queue().end(), patcher) != queue().end();
}

} // namespace qor
