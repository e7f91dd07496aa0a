/*
** core/memory/memoryheap.cpp
** The small-block heap. Small requests are a free-list pop or a pointer
** bump under one process-wide mutex; large ones go to the block allocator.
** A spare chunk is prepared ahead so that moving to a new chunk does not
** wait for a large allocation. Chunks are never given back.
*/
#include "core/memory/memoryheap.h"
#include "qor/obex.h"
#include "qor/post.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <cassert>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Blocks carved from a chunk are invisible to the address sanitizer;
// poisoning what is not handed out lets it catch overruns and late uses.
#define HEAP_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define HEAP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define HEAP_POISON(p, n) ((void)(p), (void)(n))
#define HEAP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace qor {
namespace {

// Both heaps share it; made on first use.
systhread_mutex g_heap_mutex;

struct HeapLock {
    HeapLock() { systhread_mutex_newlock(&g_heap_mutex, SYSTHREAD_MUTEX_NORMAL); }
    ~HeapLock() { systhread_mutex_unlock(g_heap_mutex); }
};

int64_t rounded(const memoryheap *heap, qlong size) {
    return (size + heap->alignment - 1) & ~(heap->alignment - 1);
}

// Statistics only: a plain addition, outside the mutex, which may now and
// then lose a concurrent one but costs no locked instruction.
void count_bytes(std::atomic<int64_t> &counter, int64_t bytes) {
    counter.store(counter.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
}

bool is_large(const memoryheap *heap, int64_t size) {
    return (static_cast<uint64_t>(size) & heap->largemask) != 0;
}

// A raw chunk is a memory block of chunk size plus alignment bytes; its
// usable area starts at the first aligned address above the raw start.
// Blocks are 16-byte aligned, so the area starts exactly one alignment
// in, and the word in front of it links to the chunk made before, which
// keeps every chunk reachable for the leak checker.
char *chunk_new(memoryheap *heap, void *previous) {
    auto *raw = static_cast<char *>(sysmem_newptr(heap->chunksize + heap->alignment));
    if (!raw)
        return nullptr;
    auto start = (reinterpret_cast<uintptr_t>(raw) + heap->alignment) &
                 ~static_cast<uintptr_t>(heap->alignment - 1);
    assert(start == reinterpret_cast<uintptr_t>(raw) + heap->alignment);
    *reinterpret_cast<void **>(raw) = previous;
    char *area = reinterpret_cast<char *>(start);
    HEAP_POISON(area, heap->chunksize);
    return area;
}

char *raw_of(const memoryheap *heap, char *area) { return area - heap->alignment; }

void enter_chunk(memoryheap *heap, char *area) {
    heap->current = area;
    heap->end = area + heap->chunksize;
    heap->lowwater = heap->end - 1024;
}

// Must hold the heap mutex.
void memoryheap_poll(memoryheap *heap) {
    if (!heap->spare)
        heap->spare = chunk_new(heap, raw_of(heap, heap->end - heap->chunksize));
}

void *carve(memoryheap *heap, int64_t size, bool &now_low) {
    char *candidate = heap->current;
    memoryheap_poll(heap);
    if (!heap->spare && size > heap->lowwater - candidate) {
        now_low = true;
        g_qor_memislow = 1;
    }
    if (size <= heap->end - candidate) {
        heap->current = candidate + size;
        return candidate;
    }
    if (!heap->spare)
        return nullptr;
    // The old chunk's tail is abandoned.
    char *area = heap->spare;
    heap->spare = nullptr;
    enter_chunk(heap, area);
    memoryheap_poll(heap);
    heap->current = area + size;
    return area;
}

} // namespace

memoryheap *memoryheap_new(int64_t chunksize, int64_t alignment, int64_t count, int shift) {
    assert(alignment > 0 && (alignment & (alignment - 1)) == 0 && (1 << shift) == alignment);
    assert(alignment <= 16 && chunksize > 1024);
    HeapLock hold;
    void *memory = sysmem_newptrclear(sizeof(memoryheap));
    if (!memory)
        return nullptr;
    auto *heap = new (memory) memoryheap{};
    heap->chunksize = chunksize;
    heap->alignment = alignment;
    heap->count = count;
    heap->shift = shift;
    heap->largemask = static_cast<uint64_t>(1 - alignment * count);
    heap->freelists = static_cast<void **>(sysmem_newptrclear(count * sizeof(void *)));
    char *area = heap->freelists ? chunk_new(heap, nullptr) : nullptr;
    if (!area) {
        sysmem_freeptr(heap->freelists);
        sysmem_freeptr(memory);
        return nullptr;
    }
    heap->first = raw_of(heap, area);
    enter_chunk(heap, area);
    return heap;
}

void *memoryheap_getbytes(memoryheap *heap, qlong size) {
    if (size <= 0 || size > INT64_MAX - heap->alignment)
        return nullptr;
    int64_t want = rounded(heap, size);
    count_bytes(heap->bytesgot, want);
    if (is_large(heap, want))
        return sysmem_newptr(want);
    void *block;
    bool now_low = false;
    {
        HeapLock hold;
        void **head = &heap->freelists[want >> heap->shift];
        if ((block = *head)) {
            HEAP_UNPOISON(block, want);
            *head = *static_cast<void **>(block);
        } else if ((block = carve(heap, want, now_low))) {
            HEAP_UNPOISON(block, want);
        }
    }
    // Posting may allocate from this heap; never post holding its mutex.
    if (now_low && g_qor_debug)
        post("setting g_qor_memislow");
    return block;
}

void memoryheap_freebytes(memoryheap *heap, void *block, qlong size) {
    if (!block || size <= 0 || size > INT64_MAX - heap->alignment)
        return;
    int64_t want = rounded(heap, size);
    count_bytes(heap->bytesfreed, want);
    if (is_large(heap, want)) {
        sysmem_freeptr(block);
        return;
    }
    HeapLock hold;
    void **head = &heap->freelists[want >> heap->shift];
    *static_cast<void **>(block) = *head;
    *head = block;
    HEAP_POISON(block, want);
}

} // namespace qor
