/*
** objects/loadbang_queue.cpp
** The load-bang queue: every patcher made waits here, newest first, until
** the document reader sends the load bangs; a patcher freed before that
** leaves it. Sending the bangs comes with the document reader.
*/
#include "objects/loadbang_queue.h"

#include <algorithm>
#include <vector>

namespace {

// Patchers are made and freed on the main thread only.
std::vector<object *> &queue() {
    static std::vector<object *> q;
    return q;
}

} // namespace

extern "C" {

void loadbang_queueobject(object *patcher) {
    if (!patcher || qor::loadbang_isqueued(patcher))
        return;
    queue().insert(queue().begin(), patcher);
}

void loadbang_deleteobject(object *patcher) { std::erase(queue(), patcher); }

} // extern "C"

namespace qor {

bool loadbang_isqueued(object *patcher) {
    return std::find(queue().begin(), queue().end(), patcher) != queue().end();
}

} // namespace qor
