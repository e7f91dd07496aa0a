/*
** midiaudio/midi/packet_ring.h
** The byte ring incoming MIDI packets wait in between a driver's thread
** and the scheduler's poll: each packet is its header's image followed by
** its data. The caller holds the global scheduler's clock mutex around
** every call but ring_ready, which reads the atomic positions alone.
*/
#pragma once

#include "qor/sysmidi.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qor::midi {

constexpr size_t kRingStartCapacity = 8192;
// Longer packets are refused at entry: doubling for them could not end well.
constexpr int64_t kLongestPacket = int64_t{1} << 30;
// Data of this many bytes or fewer is handed back inline.
constexpr int64_t kInlineBytes = 16;

struct PacketRing {
    unsigned char *buffer = nullptr;
    size_t capacity = 0; // holds at most capacity - 1 bytes
    std::atomic<size_t> read{0};
    std::atomic<size_t> write{0};
    std::atomic<uint64_t> dropped{0}; // bytes thrown away after a bad header
};

enum class TakeResult { Taken, Empty, BadHeader, NoMemory };

// A block the taker lends for long packets, so that a run of them (a
// system-exclusive dump) costs no allocation each: it grows to the longest
// packet taken, up to kLongestLent; longer ones get a block of their own.
struct PacketRoom {
    unsigned char *block = nullptr;
    size_t size = 0;
};
constexpr int64_t kLongestLent = int64_t{1} << 16;

bool ring_open(PacketRing &ring, size_t capacity = kRingStartCapacity);
void ring_close(PacketRing &ring);
size_t ring_ready(const PacketRing &ring);
// False when the ring could not grow to hold the packet (nothing written).
bool ring_put(PacketRing &ring, const t_midipacketheader &header, const unsigned char *data);
// BadHeader: the ring's whole content was dropped. NoMemory: the packet
// was skipped whole. Neither hands anything back. With a room, a long
// packet that fits it lands in the room's block, which data->block then
// names and the taker does not free.
TakeResult ring_take(PacketRing &ring, t_midipacketheader *header, t_midipacketdata *data,
                     PacketRoom *room = nullptr);
// The room's block let go.
void room_free(PacketRoom &room);

} // namespace qor::midi
