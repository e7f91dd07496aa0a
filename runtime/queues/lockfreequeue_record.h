/*
** runtime/queues/lockfreequeue_record.h
** The ring's record. Each side advances its counter once before copying and
** once after, so an odd counter marks an operation in progress and half
** the counter counts completed ones; differences are taken modulo 2^32.
*/
#pragma once

#include "qor/lockfreequeue.h"

#include <atomic>
#include <cstdint>

struct lockfreequeue {
    /* Each counter on a cache line of its own, with the copy of the other
       side's counter that its one writer last saw: a side reads the other's
       line only when its copy says full or empty. */
    alignas(64) std::atomic<uint32_t> write; /* advanced twice per push */
    uint32_t readSeen;                       /* producer's last view of read */
    alignas(64) std::atomic<uint32_t> read;  /* advanced twice per pop */
    uint32_t writeSeen;                      /* consumer's last view of write */
    alignas(64) qlong capacity;              /* slots, a power of two */
    qlong span;                              /* 2 * capacity: the counter distance of a full ring */
    qlong elementsize;                       /* bytes per slot, a power of two */
    char *buffer;                            /* capacity * elementsize bytes, zero-filled */
};

namespace qor {

/* The next power of two at or above n (n itself when it is one), for
   1 <= n <= 2^31. */
uint32_t round_up_pow2(uint32_t n);

} // namespace qor
