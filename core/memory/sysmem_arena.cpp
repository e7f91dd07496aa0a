/*
** core/memory/sysmem_arena.cpp
** Arenas: chunks carved front to back, each counting the blocks it still
** holds. The owner's reference keeps the chunk it carves from; a chunk it
** has moved on from (or let go) is freed by whichever sysmem_freeptr frees
** its last block. Carving counts its blocks without an atomic operation:
** while the owner carves, the live count holds a bias far above any count
** of blocks, so no free can bring it to zero, and the owner trades the bias
** for the blocks it carved when it moves on. A block's tag carries its distance from the chunk's
** start, so freeing needs no look-up. Blocks are never carved twice: the
** sanitizer builds keep a freed one poisoned, and a guard after each.
*/
#include "core/memory/sysmem_arena.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_ARENA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QOR_ARENA_ASAN 1
#endif
#ifdef QOR_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace qor {

struct ArenaChunk {
    std::atomic<int64_t> live; // blocks not yet freed, less those carved, plus kCarving
                               // while the owner carves here
    size_t size;               // bytes, this header included
    size_t used;               // bytes carved, this header included
    int64_t carved;            // blocks carved; the owner's alone
};
static_assert(sizeof(ArenaChunk) % 16 == 0);

namespace {

constexpr uint64_t kMagic = 0x4E455241; // 'AREN'
constexpr size_t kFirstChunk = 4096;
constexpr size_t kLargestChunk = 64 * 1024;
#ifdef QOR_ARENA_ASAN
constexpr size_t kGuard = 16;
#else
constexpr size_t kGuard = 0;
#endif

constexpr int64_t kCarving = int64_t(1) << 62;

thread_local SysmemArena *t_open = nullptr;

void poison(void *p, size_t bytes) {
#ifdef QOR_ARENA_ASAN
    ASAN_POISON_MEMORY_REGION(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

void chunk_free(ArenaChunk *c) {
#ifdef QOR_ARENA_ASAN
    ASAN_UNPOISON_MEMORY_REGION(c, c->size);
#endif
    c->~ArenaChunk();
    std::free(c);
}

// A block of the chunk is freed.
void chunk_release(ArenaChunk *c) {
    if (c->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        chunk_free(c);
}

// The owner moves on: the blocks it carved replace the bias.
void chunk_drop(ArenaChunk *c) {
    if (!c)
        return;
    int64_t change = c->carved - kCarving;
    if (c->live.fetch_add(change, std::memory_order_acq_rel) + change == 0)
        chunk_free(c);
}

ArenaChunk *chunk_new(size_t size) {
    void *raw = std::malloc(size);
    if (!raw)
        return nullptr;
    auto *c = new (raw) ArenaChunk;
    c->live.store(kCarving, std::memory_order_relaxed);
    c->size = size;
    c->used = sizeof(ArenaChunk);
    c->carved = 0;
    poison(reinterpret_cast<char *>(c) + c->used, size - c->used);
    return c;
}

// Moves the arena on to a new chunk with room for `bytes`.
bool arena_grow(SysmemArena *a, size_t bytes) {
    size_t size = a->next_size ? a->next_size : kFirstChunk;
    while (size < sizeof(ArenaChunk) + bytes)
        size *= 2;
    ArenaChunk *made = chunk_new(size);
    if (!made)
        return false;
    chunk_drop(a->current);
    a->current = made;
    a->next_size = size < kLargestChunk ? size * 2 : kLargestChunk;
    return true;
}

} // namespace

void arena_release(SysmemArena *a) {
    if (!a)
        return;
    chunk_drop(a->current);
    a->current = nullptr;
    a->next_size = 0;
}

ArenaScope::ArenaScope(SysmemArena *a) : saved(t_open) { t_open = a; }
ArenaScope::~ArenaScope() { t_open = saved; }

SysmemArena *arena_current() { return t_open; }

void *arena_take(SysmemArena *a, size_t bytes, uint64_t *tag) {
    ArenaChunk *c = a->current;
    if (!c || c->size - c->used < bytes + kGuard) {
        if (!arena_grow(a, bytes + kGuard))
            return nullptr;
        c = a->current;
    }
    char *block = reinterpret_cast<char *>(c) + c->used;
#ifdef QOR_ARENA_ASAN
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
    *tag = kMagic | (uint64_t(c->used / 16) << 32);
    c->used += bytes + kGuard;
    c->carved++;
    return block;
}

bool arena_tagged(uint64_t tag) { return (tag & 0xFFFFFFFFu) == kMagic && (tag >> 32) != 0; }

void arena_give(void *block, uint64_t tag, size_t bytes) {
    auto *c = reinterpret_cast<ArenaChunk *>(static_cast<char *>(block) - (tag >> 32) * 16);
    // The header stays readable, so that a second free is still refused.
    poison(static_cast<char *>(block) + 16, bytes - 16);
    chunk_release(c);
}

} // namespace qor
