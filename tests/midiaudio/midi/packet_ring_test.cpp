// The packet ring on its own: growth that keeps unread packets whole and
// in order (also when they wrap), where data is handed back (inline or in
// a block), lengths refused at entry, and a damaged header that empties
// the ring instead of leaving it stuck non-empty, and the block a taker
// lends for long packets.
#include "midiaudio/midi/packet_ring.h"

#include "core/memory/alloc_failure.h"

#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace {

using namespace qor::midi;

std::vector<unsigned char> bytes_of(size_t n, unsigned char first) {
    std::vector<unsigned char> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

t_midipacketheader header_for(size_t n, double time) {
    t_midipacketheader h{};
    h.port = reinterpret_cast<t_midiportinfo *>(0x10);
    h.length = int64_t(n);
    h.time = time;
    return h;
}

// Takes one packet and answers its data, freeing a block.
std::vector<unsigned char> take(PacketRing &ring, t_midipacketheader &h, bool *inline_data) {
    t_midipacketdata d{};
    EXPECT_EQ(ring_take(ring, &h, &d), TakeResult::Taken);
    const unsigned char *from = d.block ? d.block : d.bytes;
    std::vector<unsigned char> out(from, from + h.length);
    if (inline_data)
        *inline_data = d.block == nullptr;
    if (d.block)
        sysmem_freeptr(d.block);
    return out;
}

class PacketRingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ring_open(ring)); }
    void TearDown() override { ring_close(ring); }
    PacketRing ring;
};

TEST_F(PacketRingTest, APacketOfExactlyTheFreeSpaceMakesTheRingGrow) {
    const size_t header = sizeof(t_midipacketheader);
    // A packet filling every free byte would leave none spare: the ring
    // must double to keep one.
    const auto data = bytes_of(kRingStartCapacity - header, 1);
    ASSERT_TRUE(ring_put(ring, header_for(data.size(), 5.0), data.data()));
    EXPECT_EQ(ring.capacity, 2 * kRingStartCapacity);
    t_midipacketheader h{};
    EXPECT_EQ(take(ring, h, nullptr), data);
    EXPECT_EQ(h.time, 5.0);
    EXPECT_EQ(ring_ready(ring), 0u);

    // One byte less fits as it is, filling the ring to capacity - 1.
    PacketRing fresh;
    ASSERT_TRUE(ring_open(fresh));
    const auto fits = bytes_of(kRingStartCapacity - 1 - header, 1);
    ASSERT_TRUE(ring_put(fresh, header_for(fits.size(), 0.0), fits.data()));
    EXPECT_EQ(fresh.capacity, kRingStartCapacity);
    EXPECT_EQ(ring_ready(fresh), kRingStartCapacity - 1);
    EXPECT_EQ(take(fresh, h, nullptr), fits);
    ring_close(fresh);
}

TEST_F(PacketRingTest, GrowthKeepsWrappedUnreadPacketsInOrder) {
    // Move the positions near the end so the next packets wrap.
    const auto filler = bytes_of(kRingStartCapacity - 200, 0);
    ASSERT_TRUE(ring_put(ring, header_for(filler.size(), 0.0), filler.data()));
    t_midipacketheader h{};
    take(ring, h, nullptr);
    std::vector<std::vector<unsigned char>> queued;
    for (int i = 0; i < 6; i++) {
        queued.push_back(bytes_of(40 + size_t(i), (unsigned char)(i * 10)));
        ASSERT_TRUE(ring_put(ring, header_for(queued.back().size(), i), queued.back().data()));
    }
    ASSERT_LT(ring.write.load(), ring.read.load()) << "the unread packets wrap";
    // A long packet forces growth while the wrapped ones wait.
    queued.push_back(bytes_of(3 * kRingStartCapacity, 7));
    ASSERT_TRUE(ring_put(ring, header_for(queued.back().size(), 6), queued.back().data()));
    EXPECT_EQ(ring.capacity, 4 * kRingStartCapacity);
    for (size_t i = 0; i < queued.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(take(ring, h, nullptr), queued[i]);
        EXPECT_EQ(h.time, double(i));
    }
    t_midipacketdata d{};
    EXPECT_EQ(ring_take(ring, &h, &d), TakeResult::Empty);
}

TEST_F(PacketRingTest, SixteenBytesComeBackInlineAndLongerInABlock) {
    struct Case {
        size_t length;
        bool inline_data;
    } cases[] = {{1, true}, {3, true}, {16, true}, {17, false}, {1000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        const auto data = bytes_of(c.length, 3);
        ASSERT_TRUE(ring_put(ring, header_for(c.length, 0.0), data.data()));
        t_midipacketheader h{};
        bool was_inline = false;
        EXPECT_EQ(take(ring, h, &was_inline), data);
        EXPECT_EQ(was_inline, c.inline_data);
    }
}

// A room lent by the taker holds long packets in one block that grows to
// the longest; short ones stay inline, and a packet past the room's limit,
// or one the room cannot grow for, gets a block of its own.
TEST_F(PacketRingTest, LongPacketsLandInTheLentRoomUpToItsLimit) {
    struct Case {
        size_t length;
        bool fail_growth;
        enum { Inline, Room, Own } where;
        size_t room_after;
    } cases[] = {
        {16, false, Case::Inline, 0},
        {100, false, Case::Room, 100},
        {50, false, Case::Room, 100},
        {300, true, Case::Own, 100},
        {300, false, Case::Room, 300},
        {size_t(kLongestLent) + 1, false, Case::Own, 300},
    };
    PacketRoom room;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        const auto data = bytes_of(c.length, 7);
        ASSERT_TRUE(ring_put(ring, header_for(c.length, 0.0), data.data()));
        unsigned char *before = room.block;
        if (c.fail_growth)
            qor::alloc_fail_next(1, 0);
        t_midipacketheader h{};
        t_midipacketdata d{};
        ASSERT_EQ(ring_take(ring, &h, &d, &room), TakeResult::Taken);
        qor::alloc_fail_next(0);
        const unsigned char *from = d.block ? d.block : d.bytes;
        EXPECT_EQ(std::vector<unsigned char>(from, from + h.length), data);
        EXPECT_EQ(room.size, c.room_after);
        switch (c.where) {
        case Case::Inline: EXPECT_EQ(d.block, nullptr); break;
        case Case::Room: EXPECT_EQ(d.block, room.block); break;
        case Case::Own:
            EXPECT_NE(d.block, nullptr);
            EXPECT_NE(d.block, room.block);
            EXPECT_EQ(room.block, before) << "the room keeps its block";
            sysmem_freeptr(d.block);
            break;
        }
    }
    room_free(room);
    EXPECT_EQ(room.block, nullptr);
}

TEST_F(PacketRingTest, LengthsOutsideOneToTheLongestAreRefused) {
    const unsigned char byte = 0x90;
    for (int64_t length : {int64_t{0}, int64_t{-1}, int64_t{-4096}, kLongestPacket + 1}) {
        SCOPED_TRACE(length);
        t_midipacketheader h = header_for(1, 0.0);
        h.length = length;
        EXPECT_FALSE(ring_put(ring, h, &byte));
        EXPECT_EQ(ring_ready(ring), 0u);
        EXPECT_EQ(ring.capacity, kRingStartCapacity);
    }
}

TEST_F(PacketRingTest, ADamagedHeaderEmptiesTheRingAndTheNextPacketIsRead) {
    const auto a = bytes_of(3, 0x90);
    ASSERT_TRUE(ring_put(ring, header_for(3, 1.0), a.data()));
    ASSERT_TRUE(ring_put(ring, header_for(3, 2.0), a.data()));
    // Damage the first header's length in place.
    t_midipacketheader bad = header_for(3, 1.0);
    bad.length = -7;
    std::memcpy(ring.buffer + ring.read.load(), &bad, sizeof bad);
    t_midipacketheader h{};
    t_midipacketdata d{};
    EXPECT_EQ(ring_take(ring, &h, &d), TakeResult::BadHeader);
    EXPECT_EQ(ring_ready(ring), 0u) << "nothing is left to poll for";
    EXPECT_EQ(ring.dropped.load(), 2 * (sizeof bad + 3));
    ASSERT_TRUE(ring_put(ring, header_for(3, 3.0), a.data()));
    EXPECT_EQ(take(ring, h, nullptr), a);
    EXPECT_EQ(h.time, 3.0);
}

} // namespace
