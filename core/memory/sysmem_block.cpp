/*
** core/memory/sysmem_block.cpp
** Memory blocks: the caller's bytes behind a two-word header holding the
** requested size and a tag that release checks before giving memory back.
*/
#include "core/memory/alloc_failure.h"
#include "core/memory/sysmem_arena.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QOR_ASAN 1
#endif
#ifdef QOR_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

struct BlockHeader {
    uint64_t size;
    uint64_t tag;
};
static_assert(sizeof(BlockHeader) == 16);

BlockHeader *header_of(void *block) { return static_cast<BlockHeader *>(block) - 1; }

// A pointer that did not come from sysmem_newptr may sit anywhere; only a
// readable, 16-byte aligned header is looked at, so a foreign or interior
// pointer is refused instead of read past its mapping.
bool plausible_block(void *block) {
    if ((reinterpret_cast<uintptr_t>(block) & 15u) != 0)
        return false;
#ifdef QOR_ASAN
    // Under the address sanitizer a foreign allocation's header lies in a
    // poisoned red zone; reading it would be reported as an overflow.
    if (__asan_region_is_poisoned(static_cast<char *>(block) - sizeof(BlockHeader),
                                  sizeof(BlockHeader)))
        return false;
#endif
    return true;
}

// A block's header and bytes, rounded to whole 16-byte steps.
size_t arena_bytes(qlong size) {
    return (sizeof(BlockHeader) + static_cast<size_t>(size) + 15) & ~size_t(15);
}

// Small blocks come from the arena the calling thread has open, if any.
void *raw_alloc(qlong size, bool clear, uint64_t *tag) {
    if (qor::alloc_should_fail())
        return nullptr;
    qor::SysmemArena *arena = qor::arena_current();
    if (arena && arena_bytes(size) <= qor::kArenaLargest) {
        void *raw = qor::arena_take(arena, arena_bytes(size), tag);
        if (raw && clear)
            std::memset(static_cast<BlockHeader *>(raw) + 1, 0, static_cast<size_t>(size));
        return raw;
    }
    *tag = SYSMEM_TAG_LARGE;
    return clear ? std::calloc(1, sizeof(BlockHeader) + size)
                 : std::malloc(sizeof(BlockHeader) + size);
}

void *block_alloc(qlong size, bool clear) {
    if (size <= 0)
        return nullptr;
    uint64_t tag = 0;
    void *raw = raw_alloc(size, clear, &tag);
    if (!raw) {
        cpost("sysmem_newptr: unable to allocate block of size %d!\n", static_cast<int>(size));
        return nullptr;
    }
    auto *h = static_cast<BlockHeader *>(raw);
    h->size = static_cast<uint64_t>(size);
    h->tag = tag;
    return h + 1;
}

void *block_resize(void *block, qlong newsize, bool clear) {
    if (!block)
        return block_alloc(newsize, clear);
    qlong old = sysmem_ptrsize(block);
    void *fresh = block_alloc(newsize, false);
    if (fresh) {
        qlong keep = old < newsize ? old : newsize;
        std::memcpy(fresh, block, static_cast<size_t>(keep));
        if (clear && newsize > old)
            std::memset(static_cast<char *>(fresh) + old, 0, static_cast<size_t>(newsize - old));
    }
    sysmem_freeptr(block);
    return fresh;
}

} // namespace

extern "C" {

void *sysmem_newptr(qlong size) { return block_alloc(size, false); }
void *sysmem_newptrclear(qlong size) { return block_alloc(size, true); }

qlong sysmem_ptrsize(void *block) { return block ? static_cast<qlong>(header_of(block)->size) : 0; }

void *sysmem_resizeptr(void *block, qlong newsize) { return block_resize(block, newsize, false); }
void *sysmem_resizeptrclear(void *block, qlong newsize) {
    return block_resize(block, newsize, true);
}

qerr sysmem_freeptr(void *block) {
    if (!block)
        return 0;
    BlockHeader *h = plausible_block(block) ? header_of(block) : nullptr;
    if (!h ||
        (h->tag != SYSMEM_TAG_LARGE && h->tag != SYSMEM_TAG_SMALL && !qor::arena_tagged(h->tag))) {
        cpost("sysmem_freeptr: trying to free bad ptr %p\n", block);
        return 0;
    }
    uint64_t tag = h->tag;
    h->tag = 0;
    if (qor::arena_tagged(tag))
        qor::arena_give(h, tag, arena_bytes(static_cast<qlong>(h->size)));
    else
        std::free(h);
    return 0;
}

void sysmem_copyptr(const void *src, void *dst, qlong bytes) {
    if (src && dst && bytes > 0)
        std::memmove(dst, src, static_cast<size_t>(bytes));
}

void *getbytes(qlong size) { return sysmem_newptr(size); }
void freebytes(void *block, qlong) { sysmem_freeptr(block); }

} // extern "C"
