/*
** core/symbols/common_symbols.cpp
** The common-symbols table: built once from the slot texts, then read
** without locks from any thread.
*/
#include "core/symbols/common_symbols.h"

#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <atomic>
#include <mutex>

namespace qor {
namespace {

// Builds one shared table of interned symbols on demand and hands out the same pointer from then
// on. A call to common_symbols_gettable first tries a lock-free load; only when that finds nothing
// does it take g_build_lock and run build_table.
static_assert(sizeof(common_symbols_table) == (COMMON_SYMBOLS_SLOTS + 1) * sizeof(qlong),
              "the table is word 0 and one word per slot");

std::atomic<common_symbols_table *> g_table{nullptr};
std::mutex g_build_lock;

common_symbols_table *build_table() {
    auto *t = static_cast<common_symbols_table *>(sysmem_newptrclear(sizeof(common_symbols_table)));
    if (!t)
        return nullptr;
    // Slots count from 1 and texts from 0, so slot 1 takes common_symbol_texts[0].
    t->cs_word0 = COMMON_SYMBOLS_WORD0;
    for (int n = 1; n <= COMMON_SYMBOLS_SLOTS; n++)
        COMMON_SYMBOL(t, n) = gensym(common_symbol_texts[n - 1]);
    return t;
}

} // namespace
} // namespace qor

extern "C" {

void common_symbols_init(void) { common_symbols_gettable(); }

common_symbols_table *common_symbols_gettable(void) {
    using namespace qor;
    common_symbols_table *t = g_table.load(std::memory_order_acquire);
    if (t)
        return t;
    std::lock_guard<std::mutex> hold(g_build_lock);
    // Another thread may have finished the table while this one waited; the mutex already orders
    // the load, so relaxed is enough. A failed build stores null, and the next call tries again.
    t = g_table.load(std::memory_order_relaxed);
    if (!t) {
        t = build_table();
        g_table.store(t, std::memory_order_release);
    }
    return t;
}

} // extern "C"
