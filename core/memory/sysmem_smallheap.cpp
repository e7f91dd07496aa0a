/*
** core/memory/sysmem_smallheap.cpp
** The process's two small-block heaps and the low-memory flag. Only the
** 16-byte heap serves requests; the 8-byte heap is made and reported.
*/
#include "core/memory/alloc_failure.h"
#include "core/memory/memoryheap.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

extern "C" {
int16_t g_qor_memislow = 0;
}

namespace {

struct SmallHeaps {
    qor::memoryheap *heap8;
    qor::memoryheap *heap16;
};

// Made by start-up, or by the first request that comes before it.
const SmallHeaps &heaps() {
    static const SmallHeaps made = {
        qor::memoryheap_new(262144, 8, 2048, 3),
        qor::memoryheap_new(32768, 16, 512, 4),
    };
    return made;
}

void report(const char *name, qor::memoryheap *heap) {
    long got = heap ? static_cast<long>(heap->bytesgot.load()) : 0;
    long freed = heap ? static_cast<long>(heap->bytesfreed.load()) : 0;
    post("%s: gb %ld, fb %ld", name, got, freed);
}

void reset(qor::memoryheap *heap) {
    if (!heap)
        return;
    heap->bytesgot.store(0);
    heap->bytesfreed.store(0);
}

} // namespace

extern "C" {

void utils_init(void) {
    heaps();
    gensym("willfree");
}

void *getbytes16(qlong size) {
    qor::memoryheap *heap = heaps().heap16;
    return heap && !qor::alloc_should_fail() ? qor::memoryheap_getbytes(heap, size) : nullptr;
}

void freebytes16(void *block, qlong size) {
    qor::memoryheap *heap = heaps().heap16;
    if (heap)
        qor::memoryheap_freebytes(heap, block, size);
}

void utils_report(void) {
    report("s_util_heap_qor_mem", heaps().heap8);
    report("s_util_heap_qor_16mem", heaps().heap16);
}

void utils_resetcount(void) {
    reset(heaps().heap8);
    reset(heaps().heap16);
}

} // extern "C"
