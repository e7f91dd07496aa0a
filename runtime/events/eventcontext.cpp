/*
** runtime/events/eventcontext.cpp
** Event-context records and the per-thread stack they form. Records come
** from a fixed pool claimed without locks, and from the heap only when
** the pool is exhausted, so opening and closing a context on the common
** path neither locks nor allocates. The stack costs nothing beyond the
** records: each one links to the context that was current before it. A
** caller that opens contexts at a high rate may keep its own records
** (held records) and skip the pool altogether.
*/
#include "runtime/events/eventcontext_internal.h"

#include "qor/eventcontext.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cstring>

static_assert(sizeof(eventcontext) == 56, "a heap record is 56 bytes");

namespace {

eventcontext g_pool[EVENTCONTEXT_POOL_SIZE];
std::atomic<int32_t> g_serial{0};

using qor::kEventcontextHeld;

bool in_pool(const eventcontext *c) { return c >= g_pool && c < g_pool + EVENTCONTEXT_POOL_SIZE; }

std::atomic_ref<int32_t> inuse_word(eventcontext *c) { return std::atomic_ref<int32_t>(c->inuse); }

// The first free record; a plain load first keeps the scan from writing to
// the cache lines of records other threads hold.
eventcontext *pool_claim() {
    for (eventcontext &c : g_pool) {
        auto word = inuse_word(&c);
        int32_t expected = 0;
        if (word.load(std::memory_order_relaxed) == 0 &&
            word.compare_exchange_strong(expected, 1, std::memory_order_seq_cst))
            return &c;
    }
    return nullptr;
}

// The counter is 32 bits wide and wraps; the record keeps it sign-extended.
qlong next_serial() { return g_serial.fetch_add(1, std::memory_order_relaxed) + 1; }

} // namespace

namespace qor {

constinit thread_local eventcontext *t_eventcontext_current = nullptr;
constinit thread_local HeldSerials t_held_serials = {0, 0};

int32_t eventcontext_reserve_serials(int32_t run) {
    return g_serial.fetch_add(run, std::memory_order_relaxed) + 1;
}

void eventcontext_pop_held_above(eventcontext *c) {
    // Work inside left contexts open above the record: they end with it,
    // so that the record never stays on the stack after its opener let it
    // go. Already ended by someone else: nothing is left to do.
    bool open = false;
    for (const eventcontext *e = qor::t_eventcontext_current; e && !open; e = e->previous)
        open = e == c;
    if (!open)
        return;
    while (qor::t_eventcontext_current != c)
        eventcontext_end();
    qor::t_eventcontext_current = c->previous;
}

bool eventcontext_inpool(const eventcontext *c) { return in_pool(c); }

symbol *eventcontext_kindname(qlong kind) {
    static const char *const names[] = {"class_unknown", "class_startup",   "class_ui",
                                        "class_queue",   "class_scheduler", "class_sysqueue",
                                        "class_audio",   "class_midi",      "class_loading"};
    if (kind >= 0 && kind <= EVENTCONTEXT_LOADING)
        return gensym(names[kind]);
    return gensym("class_other");
}

symbol *eventcontext_variantname(qlong variant) {
    switch (variant) {
    case EVENTCONTEXT_VARIANT_NONE:
        return gensym("variant_none");
    case EVENTCONTEXT_VARIANT_COMMAND:
        return gensym("variant_command");
    case EVENTCONTEXT_VARIANT_MOUSE:
        return gensym("variant_mouse");
    case EVENTCONTEXT_VARIANT_KEYBOARD:
        return gensym("variant_keyboard");
    case EVENTCONTEXT_VARIANT_ENTERTEXT:
        return gensym("variant_entertext");
    case EVENTCONTEXT_VARIANT_PAINT:
        return gensym("variant_paint");
    case EVENTCONTEXT_VARIANT_WINDOW:
        return gensym("variant_window");
    case EVENTCONTEXT_VARIANT_CONSTRUCTION:
        return gensym("variant_construction");
    case EVENTCONTEXT_VARIANT_LOADBANG:
        return gensym("variant_loadbang");
    case EVENTCONTEXT_VARIANT_QORTILDE:
        return gensym("variant_qortilde");
    case EVENTCONTEXT_VARIANT_QDEV:
        return gensym("variant_qdev");
    default:
        return gensym("variant_other");
    }
}

int eventcontext_poolfree() {
    int n = 0;
    for (eventcontext &c : g_pool)
        n += inuse_word(&c).load() == 0;
    return n;
}

} // namespace qor

extern "C" {

void eventcontext_startup(void) {
    std::memset(static_cast<void *>(g_pool), 0, sizeof g_pool);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

eventcontext *eventcontext_new(qlong kind, qlong variant, void *data, void *object) {
    eventcontext *c = pool_claim();
    if (!c) {
        c = static_cast<eventcontext *>(sysmem_newptrclear(sizeof(eventcontext)));
        if (!c) {
            error("eventcontext_new: out of memory");
            return nullptr;
        }
    }
    c->kind = kind;
    c->variant = variant;
    c->data = data;
    c->object = object;
    c->serial = next_serial();
    c->previous = nullptr;
    return c;
}

void eventcontext_free(eventcontext *c) {
    if (!c)
        return;
    // Only pool records' words are shared: a record outside the pool is
    // its opener's, held or from the heap.
    if (!in_pool(c)) {
        if (c->inuse != kEventcontextHeld)
            sysmem_freeptr(c);
        return;
    }
    int32_t expected = 1;
    if (!inuse_word(c).compare_exchange_strong(expected, 0, std::memory_order_seq_cst))
        bug("eventcontext_free: context %p is not in use", static_cast<void *>(c));
}

eventcontext *eventcontext_get(void) { return qor::t_eventcontext_current; }

eventcontext *eventcontext_set(eventcontext *c) {
    eventcontext *previous = qor::t_eventcontext_current;
    qor::t_eventcontext_current = c;
    return previous;
}

eventcontext *eventcontext_begin(qlong kind, qlong variant, void *data, void *object) {
    eventcontext *c = eventcontext_new(kind, variant, data, object);
    if (c)
        c->previous = eventcontext_set(c);
    return c;
}

void eventcontext_end(void) {
    eventcontext *c = qor::t_eventcontext_current;
    if (!c)
        return;
    qor::t_eventcontext_current = c->previous;
    eventcontext_free(c);
}

void eventcontext_purge(void *object) {
    if (!object)
        return;
    for (eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->object == object)
            c->object = nullptr;
}

} // extern "C"
