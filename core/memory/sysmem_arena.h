/*
** core/memory/sysmem_arena.h
** Arenas: memory blocks carved one after another from chunks that an
** owner (a container) holds. While a thread has an arena open, its small
** sysmem_newptr blocks come from it, so that the records one operation
** makes lie side by side and cost no search of the system heap. Each block
** is still freed on its own with sysmem_freeptr, from any thread; a chunk
** goes back to the system once its last block is freed and the owner has
** moved on from it.
*/
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor {

struct ArenaChunk;

// Embedded in its owner; zero-initialised is an arena with no chunk yet.
// Blocks are carved by one thread at a time (the owner's lock, or its only
// thread); they may be freed from any.
struct SysmemArena {
    ArenaChunk *current;
    size_t next_size; // bytes of the next chunk
};

// The owner lets go: every chunk goes once its last block is freed.
void arena_release(SysmemArena *a);

// Opens an arena for the calling thread until the scope ends; a null arena
// suspends the one open (around calls into code that may keep what it
// allocates for longer than the owner).
class ArenaScope {
public:
    explicit ArenaScope(SysmemArena *a);
    ~ArenaScope();
    ArenaScope(const ArenaScope &) = delete;
    ArenaScope &operator=(const ArenaScope &) = delete;

private:
    SysmemArena *saved;
};

// What sysmem's blocks ask.

// The largest block, header included, an arena carves.
constexpr size_t kArenaLargest = 256;

// The arena open on the calling thread, or null.
SysmemArena *arena_current();

// `bytes` (header included, at most kArenaLargest) carved from the arena,
// 16-byte aligned, with the tag its header must carry; null without memory.
void *arena_take(SysmemArena *a, size_t bytes, uint64_t *tag);

// Whether a block's tag says it was carved from an arena.
bool arena_tagged(uint64_t tag);

// Frees a block carved from an arena (its header, `bytes` as taken).
void arena_give(void *block, uint64_t tag, size_t bytes);

} // namespace qor
