/*
** core/memory/memoryheap.h
** The small-block heap: blocks carved from large chunks by bumping a
** pointer, and recycled through one free list per size class.
*/
#pragma once

#include "qor/types.h"

#include <atomic>

namespace qor {

/* Thirteen words, in this order. */
struct memoryheap {
    char *current;    /* next free address in the current chunk */
    void *first;      /* the raw block the heap was created with */
    char *end;        /* first address behind the current chunk's usable area */
    char *lowwater;   /* end - 1,024 */
    char *spare;      /* aligned start of a prepared next chunk, or null */
    void **freelists; /* count heads; a free block's first word links on */
    int64_t chunksize;
    int64_t alignment;             /* a power of two */
    int64_t count;                 /* size classes */
    uint64_t largemask;            /* a rounded size with any of these bits is large */
    std::atomic<int64_t> bytesgot; /* statistics only */
    std::atomic<int64_t> bytesfreed;
    int64_t shift; /* log2 of the alignment */
};

/* Null when memory is short. */
memoryheap *memoryheap_new(int64_t chunksize, int64_t alignment, int64_t count, int shift);
/* A block of at least size bytes, aligned; null when the heap is exhausted. */
void *memoryheap_getbytes(memoryheap *heap, qlong size);
/* Returns a block under the size it was asked for with. */
void memoryheap_freebytes(memoryheap *heap, void *block, qlong size);

} // namespace qor
