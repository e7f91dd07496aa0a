/*
** core/registry/registry_unique.cpp
** Generated unique names ("u" and nine digits) and the pool of freed ones,
** which are handed out again, oldest first, once more than 10,000 wait.
*/
#include "core/registry/registry_internal.h"
#include "core/utilities/c_edge.h"

#include "qor/obex.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_set>

namespace qor {
namespace {

// A freed name is reused only while more than this many wait.
constexpr size_t kPoolReserve = 10000;

// Oldest first, with a set beside the queue so that adding a name twice is
// found without a walk.
struct UniquePool {
    std::mutex lock;
    std::deque<symbol *> order;
    std::unordered_set<symbol *> members;
};

UniquePool &pool() {
    static UniquePool *p = new UniquePool; // outlives every static destructor
    return *p;
}

std::atomic<int> g_serial{0};

// The pool is made at its first use, which may fail: then nothing is reused.
symbol *reuse_from_pool() {
    return edge(nullptr, [] () -> symbol * {
        UniquePool &p = pool();
        std::lock_guard<std::mutex> hold(p.lock);
        if (p.order.size() <= kPoolReserve)
            return nullptr;
        symbol *name = p.order.front();
        p.order.pop_front();
        p.members.erase(name);
        return name;
    });
}

} // namespace

void unique_pool_add(symbol *name) {
    // Without room to keep it the name is simply never reused.
    enum Outcome { failed, present, added };
    const Outcome outcome = edge(failed, [&] {
        UniquePool &p = pool();
        std::lock_guard<std::mutex> hold(p.lock);
        if (!p.members.insert(name).second)
            return present;
        try {
            p.order.push_back(name);
        } catch (...) {
            p.members.erase(name);
            throw;
        }
        return added;
    });
    if (!g_qor_debug || outcome == failed)
        return;
    if (outcome == present)
        post("object_unregister: unique sym %s is already in the unique pool", name->name);
    post("object_unregister: slating unique sym %s for reuse", name->name);
}

size_t unique_pool_size() {
    UniquePool &p = pool();
    std::lock_guard<std::mutex> hold(p.lock);
    return p.order.size();
}

} // namespace qor

extern "C" {

symbol *symbol_unique(void) {
    if (symbol *name = qor::reuse_from_pool()) {
        if (g_qor_debug)
            post("symbol_unique: reusing %s", name->name);
        return name;
    }
    const int serial = qor::g_serial.fetch_add(1, std::memory_order_relaxed) + 1;
    const int random = static_cast<int>(((rerand() % 1000) + 1000) % 1000);
    char text[256];
    std::snprintf(text, sizeof text, "u%03d%06d", random, serial);
    return gensym(text);
}

qlong symbol_is_unique(symbol *s) {
    if (!s || !s->name || std::strlen(s->name) != 10 || s->name[0] != 'u')
        return 0;
    for (int i = 1; i < 10; i++)
        if (!std::isdigit(static_cast<unsigned char>(s->name[i])))
            return 0;
    return 1;
}

} // extern "C"
