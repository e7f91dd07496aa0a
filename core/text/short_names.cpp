/*
** core/text/short_names.cpp
** A per-thread cache of the symbols of short tokens. Each thread allocates
** its own small table on first use (the library may be loaded late, where
** a large static thread-local block is not to be had) and frees it when it
** ends. A slot holds the token's sixteen bytes, zero-padded, and its
** symbol: symbols are never freed, so a remembered one stays valid, and
** the padded text settles its length as well. Texts that gensym rewrites
** ("---" and the context digits) are never cached, since their symbol
** changes with the context.
*/
#include "core/text/short_names.h"
#include "core/symbols/symbol_table.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qor {
namespace {

constexpr unsigned kSlotBits = 9;
constexpr size_t kSlots = size_t{1} << kSlotBits;

struct Slot {
    uint64_t low, high; // the text's first sixteen bytes, zero past its end
    symbol *sym;
};

struct Cache {
    Slot slots[kSlots];
};

thread_local Cache *t_cache = nullptr;
thread_local bool t_ended = false; // the thread is ending: no new table

// Frees the thread's table when the thread ends; only touched on the
// first allocation, so the common path reads one plain pointer.
struct Reaper {
    ~Reaper() {
        std::free(t_cache);
        t_cache = nullptr;
        t_ended = true;
    }
};

Cache *thread_cache() {
    if (t_cache || t_ended)
        return t_cache;
    static thread_local Reaper reaper;
    (void)reaper;
    t_cache = static_cast<Cache *>(std::calloc(1, sizeof(Cache)));
    return t_cache; // null: no cache for now, the table still answers
}

// Sixteen bytes of 0xFF then sixteen of zero: a window into it keeps the
// first `len` bytes of a word whatever the byte order.
alignas(32) constexpr unsigned char kKeep[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};

uint64_t load8(const void *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

size_t slot_of(uint64_t low, uint64_t high) {
    const uint64_t h = (low ^ (high * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h >> (64 - kSlotBits));
}

bool context_prefix(const char *token, size_t len) {
    return len >= 3 && token[0] == '-' && token[1] == '-' && token[2] == '-';
}

} // namespace

symbol *short_name_intern(const char *token, size_t len) {
    assert(len > 0 && len <= kShortNameMax);
    if (context_prefix(token, len))
        return symbol_intern(token, len);
    const unsigned char *keep = kKeep + 16 - len;
    const uint64_t low = load8(token) & load8(keep);
    const uint64_t high = load8(token + 8) & load8(keep + 8);
    Cache *cache = thread_cache();
    if (!cache)
        return symbol_intern(token, len);
    Slot &slot = cache->slots[slot_of(low, high)];
    if (slot.sym && slot.low == low && slot.high == high)
        return slot.sym;
    symbol *s = symbol_intern(token, len);
    if (s) {
        slot.low = low;
        slot.high = high;
        slot.sym = s;
    }
    return s;
}

} // namespace qor
