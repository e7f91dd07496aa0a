/*
** runtime/queues/lockfreequeue.cpp
** The single-producer single-consumer ring: no lock, allocation or system
** call on push and pop, one element copy each.
*/
#include "runtime/queues/lockfreequeue_record.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Counters run modulo 2^32 and a full ring is 2 * capacity apart, so the
// capacity must stay well below 2^31; the byte size must fit a block.
constexpr qlong kMaxCapacity = qlong{1} << 30;
constexpr qlong kMaxBytes = qlong{1} << 40;

uint32_t slot_of(const lockfreequeue *q, uint32_t counter) {
    return (counter / 2) & static_cast<uint32_t>(q->capacity - 1);
}

char *slot_address(lockfreequeue *q, uint32_t counter) {
    return q->buffer + static_cast<qlong>(slot_of(q, counter)) * q->elementsize;
}

// One element copy; the common small sizes as fixed-size copies the
// compiler turns into a move or two instead of a call.
inline void copy_element(void *to, const void *from, qlong size) {
    switch (size) {
    case 4:
        std::memcpy(to, from, 4);
        break;
    case 8:
        std::memcpy(to, from, 8);
        break;
    case 16:
        std::memcpy(to, from, 16);
        break;
    default:
        std::memcpy(to, from, static_cast<size_t>(size));
        break;
    }
}

} // namespace

namespace qor {

uint32_t round_up_pow2(uint32_t n) {
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

} // namespace qor

extern "C" {

lockfreequeue *lockfreequeue_new(qlong capacity, qlong elementsize) {
    static_assert(alignof(lockfreequeue) <= 64);
    void *memory = std::aligned_alloc(alignof(lockfreequeue), sizeof(lockfreequeue));
    if (!memory)
        return nullptr;
    auto *q = new (memory) lockfreequeue{};
    if (lockfreequeue_resize(q, capacity < 2 ? 32 : capacity, elementsize <= 0 ? 8 : elementsize) !=
        QERR_NONE) {
        lockfreequeue_free(q);
        return nullptr;
    }
    return q;
}

qerr lockfreequeue_resize(lockfreequeue *q, qlong capacity, qlong elementsize) {
    if (!q)
        return QERR_GENERIC;
    if (capacity < 1 || capacity > kMaxCapacity || elementsize < 1 || elementsize > kMaxCapacity) {
        error("lockfreequeue: cannot hold %lld elements of %lld bytes",
              static_cast<long long>(capacity), static_cast<long long>(elementsize));
        return QERR_BADARG;
    }
    qlong slots = qor::round_up_pow2(static_cast<uint32_t>(capacity));
    qlong size = qor::round_up_pow2(static_cast<uint32_t>(elementsize));
    if (slots == q->capacity && size == q->elementsize)
        return QERR_GENERIC;
    if (slots * size > kMaxBytes) {
        error("lockfreequeue: cannot hold %lld elements of %lld bytes",
              static_cast<long long>(capacity), static_cast<long long>(elementsize));
        return QERR_BADARG;
    }
    auto *buffer = static_cast<char *>(sysmem_newptrclear(slots * size));
    if (!buffer)
        return QERR_OUTOFMEM;
    if (q->buffer)
        sysmem_freeptr(q->buffer);
    q->buffer = buffer;
    // Whatever was queued is gone with the old buffer; leaving the counters
    // apart would make the new ring hand out zeros, or never read as full
    // once it is smaller than the distance between them.
    q->read.store(q->write.load());
    q->readSeen = q->writeSeen = q->read.load();
    q->capacity = slots;
    q->span = 2 * slots;
    q->elementsize = size;
    return QERR_NONE;
}

void lockfreequeue_free(lockfreequeue *q) {
    if (!q)
        return;
    if (q->buffer)
        sysmem_freeptr(q->buffer);
    q->~lockfreequeue();
    std::free(q);
}

qlong lockfreequeue_push(lockfreequeue *q, const void *src) {
    if (!q || !src)
        return QERR_GENERIC;
    const uint32_t w = q->write.load(std::memory_order_relaxed);
    const uint32_t span = static_cast<uint32_t>(q->span);
    if (w - q->readSeen >= span - 1) {
        q->readSeen = q->read.load(std::memory_order_acquire);
        const uint32_t d = w - q->readSeen;
        if (d == span)
            return LOCKFREEQUEUE_FULL;
        if (d == span - 1)
            return LOCKFREEQUEUE_BUSY;
    }
    // Each counter has one writer, so its two steps are plain release
    // stores: the consumer that sees the second one sees the copy, and no
    // locked instruction bounces the line between the threads.
    q->write.store(w + 1, std::memory_order_release);
    copy_element(slot_address(q, w), src, q->elementsize);
    q->write.store(w + 2, std::memory_order_release);
    return LOCKFREEQUEUE_OK;
}

qlong lockfreequeue_pop(lockfreequeue *q, void *dst) {
    if (!q || !dst)
        return QERR_GENERIC;
    const uint32_t r = q->read.load(std::memory_order_relaxed);
    if (q->writeSeen - r <= 1) {
        q->writeSeen = q->write.load(std::memory_order_acquire);
        const uint32_t d = q->writeSeen - r;
        if (d == 0)
            return LOCKFREEQUEUE_EMPTY;
        if (d == 1)
            return LOCKFREEQUEUE_BUSY;
    }
    q->read.store(r + 1, std::memory_order_release);
    copy_element(dst, slot_address(q, r), q->elementsize);
    q->read.store(r + 2, std::memory_order_release);
    return LOCKFREEQUEUE_OK;
}

} // extern "C"
