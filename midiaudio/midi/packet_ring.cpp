/*
** midiaudio/midi/packet_ring.cpp
** Growth doubles and keeps the ready bytes in ring order at the start of
** the new buffer, so packets that wrapped around the old end stay whole.
** Free space is computed under the caller's lock: two drivers reading a
** stale count could otherwise grow over each other's unread packets.
*/
#include "midiaudio/midi/packet_ring.h"

#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>

namespace qor::midi {
namespace {

// Stores packets as a header image followed by data in a circular buffer that doubles when one
// does not fit. ring_open must succeed first; ring_put then writes both parts and moves the write
// position, and ring_take checks a header before copying its data inline, into a lent room or into
// a new block. Copies are split at the buffer's end: at 8190 of 8192, 24 bytes go as 2 and then 22
// from the start. Equal positions mean empty, so one byte always stays free.
void copy_out(const PacketRing &ring, size_t from, void *to, size_t n) {
    auto *dst = static_cast<unsigned char *>(to);
    const size_t first = std::min(n, ring.capacity - from);
    std::memcpy(dst, ring.buffer + from, first);
    std::memcpy(dst + first, ring.buffer, n - first);
}

// The mirror of copy_out. It neither checks for space nor moves the write position: ring_put grows
// the ring first and stores the position afterwards.
void copy_in(PacketRing &ring, size_t at, const void *from, size_t n) {
    const auto *src = static_cast<const unsigned char *>(from);
    const size_t first = std::min(n, ring.capacity - at);
    std::memcpy(ring.buffer + at, src, first);
    std::memcpy(ring.buffer, src + first, n - first);
}

// With read at 8000, write at 100 and a capacity of 8192, the bytes wrap: 192 + 100 = 292 are
// ready.
size_t ready_of(size_t read, size_t write, size_t capacity) {
    return write >= read ? write - read : capacity - read + write;
}

bool grow(PacketRing &ring, size_t needed) {
    const size_t ready = ring_ready(ring);
    size_t capacity = ring.capacity;
    // The 1 keeps a full ring from looking empty. With 8000 of 8192 bytes ready, 191 are free, so
    // a need of 300 doubles the capacity to 16384.
    while (capacity - ready - 1 < needed)
        capacity *= 2;
    if (capacity == ring.capacity)
        return true;
    auto *buffer = static_cast<unsigned char *>(sysmem_newptrclear(qlong(capacity)));
    // The old buffer and positions are still untouched, so the waiting packets survive a failed
    // growth.
    if (!buffer)
        return false;
    // Must run before the capacity changes, because copy_out wraps at the old end.
    copy_out(ring, ring.read.load(std::memory_order_relaxed), buffer, ready);
    sysmem_freeptr(ring.buffer);
    ring.buffer = buffer;
    ring.capacity = capacity;
    ring.read.store(0, std::memory_order_release);
    ring.write.store(ready, std::memory_order_release);
    return true;
}

void advance_read(PacketRing &ring, size_t n) {
    ring.read.store((ring.read.load(std::memory_order_relaxed) + n) % ring.capacity,
                    std::memory_order_release);
}

// Without a trustworthy length the start of the next packet cannot be found, so everything waiting
// goes, and its bytes are counted.
void drop_all(PacketRing &ring) {
    ring.dropped.fetch_add(ring_ready(ring), std::memory_order_relaxed);
    ring.read.store(ring.write.load(std::memory_order_relaxed), std::memory_order_release);
}

} // namespace

bool ring_open(PacketRing &ring, size_t capacity) {
    ring.buffer = static_cast<unsigned char *>(sysmem_newptrclear(qlong(capacity)));
    // A failed allocation leaves capacity 0, which ring_ready reports as empty, and a null buffer,
    // which ring_put refuses.
    ring.capacity = ring.buffer ? capacity : 0;
    ring.read.store(0);
    ring.write.store(0);
    return ring.buffer != nullptr;
}

void ring_close(PacketRing &ring) {
    if (ring.buffer)
        sysmem_freeptr(ring.buffer);
    // Cleared so that a second close does not free the buffer again.
    ring.buffer = nullptr;
    ring.capacity = 0;
    ring.read.store(0);
    ring.write.store(0);
}

size_t ring_ready(const PacketRing &ring) {
    return ring.capacity ? ready_of(ring.read.load(std::memory_order_acquire),
                                    ring.write.load(std::memory_order_acquire), ring.capacity)
                         : 0;
}

bool ring_put(PacketRing &ring, const t_midipacketheader &header, const unsigned char *data) {
    // A length of zero or less must not get in: ring_take would call it a bad header and drop the
    // packets behind it too.
    if (!ring.buffer || header.length <= 0 || header.length > kLongestPacket)
        return false;
    const size_t length = size_t(header.length);
    if (!grow(ring, sizeof header + length))
        return false;
    // Read after grow, which may have moved the write position.
    size_t at = ring.write.load(std::memory_order_relaxed);
    copy_in(ring, at, &header, sizeof header);
    at = (at + sizeof header) % ring.capacity;
    copy_in(ring, at, data, length);
    // Stored last, so that ring_ready on another thread does not count a packet whose bytes are
    // not all in place.
    ring.write.store((at + length) % ring.capacity, std::memory_order_release);
    return true;
}

namespace {

// The room's block, grown when the packet is longer; null when the packet
// is not to be lent or the room could not grow (the old block is kept).
unsigned char *room_for(PacketRoom *room, size_t length) {
    if (!room || length > size_t(kLongestLent))
        return nullptr;
    if (room->size < length) {
        // The old contents are not carried over, since the caller overwrites the block. The new
        // one is obtained before the old is freed, so a failure loses nothing.
        auto *grown = static_cast<unsigned char *>(sysmem_newptr(qlong(length)));
        if (!grown)
            return nullptr;
        if (room->block)
            sysmem_freeptr(room->block);
        room->block = grown;
        room->size = length;
    }
    return room->block;
}

} // namespace

// Not to be called while the block is lent, as a receiver would still be reading it. Size 0 makes
// the next long packet allocate afresh.
void room_free(PacketRoom &room) {
    if (room.block)
        sysmem_freeptr(room.block);
    room.block = nullptr;
    room.size = 0;
}

TakeResult ring_take(PacketRing &ring, t_midipacketheader *header, t_midipacketdata *data,
                     PacketRoom *room) {
    const size_t ready = ring_ready(ring);
    if (ready == 0)
        return TakeResult::Empty;
    if (ready < sizeof *header) {
        drop_all(ring);
        return TakeResult::BadHeader;
    }
    copy_out(ring, ring.read.load(std::memory_order_relaxed), header, sizeof *header);
    // The length must also fit the bytes that follow the header. The subtraction cannot wrap, as
    // ready was checked against the header's size above.
    if (header->length <= 0 || header->length > kLongestPacket ||
        size_t(header->length) > ready - sizeof *header) {
        drop_all(ring);
        return TakeResult::BadHeader;
    }
    advance_read(ring, sizeof *header);
    const size_t length = size_t(header->length);
    unsigned char *to = data->bytes;
    data->block = nullptr;
    // 16 bytes go inline and leave data->block null; 17 need a block.
    if (header->length > kInlineBytes) {
        to = room_for(room, length);
        // When the room gives nothing, the packet gets its own block, which the taker must free.
        // The taker tells the two apart by comparing with room->block.
        if (!to)
            to = static_cast<unsigned char *>(sysmem_newptr(qlong(length)));
        if (!to) {
            // The header is already consumed, so its data must be skipped too, or the next take
            // would read data as a header.
            advance_read(ring, length);
            return TakeResult::NoMemory;
        }
        data->block = to;
    }
    copy_out(ring, ring.read.load(std::memory_order_relaxed), to, length);
    advance_read(ring, length);
    return TakeResult::Taken;
}

} // namespace qor::midi
