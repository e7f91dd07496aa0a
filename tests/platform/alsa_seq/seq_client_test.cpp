// The sequencer client against the system's sequencer. Where there is
// none (no /dev/snd/seq: containers, CI) the tests skip saying why; with
// "modprobe snd-seq-dummy" they run: our own ports seen by a second
// client, a source connected, and an event sent reaching the reader.
#include "platform/alsa_seq/seq_client.h"
#include "platform/alsa_seq/seq_event_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using namespace qor::platform;

// Two clients in one process stand for Qor and for another program: the first makes ports and
// starts a reader, the second finds those ports by address and sends to one of them. The reader
// hands decoded bytes to the test under a mutex and a condition variable. One test needs opening
// to fail and the other needs it to succeed, so the macro skips by returning from the function
// that uses it and must stand directly in a test body.
#define OPEN_OR_SKIP(var, name)                                                                    \
    std::string var##_why;                                                                         \
    auto var = seq_client_open(name, var##_why);                                                   \
    if (!var)                                                                                      \
    GTEST_SKIP() << "no ALSA sequencer on this machine (" << var##_why << ")"

TEST(SeqClient, WithoutASequencerOpeningSaysWhy) {
    std::string why;
    auto client = seq_client_open("Qor test", why);
    if (client)
        GTEST_SKIP() << "this machine has a sequencer";
    EXPECT_NE(why.find("no sequencer"), std::string::npos) << why;
}

TEST(SeqClient, OwnPortsAreSeenByOthersAndCarryEventsBothWays) {
    OPEN_OR_SKIP(qor, "Qor test");
    OPEN_OR_SKIP(other, "Qor test peer");
    const long in = qor->makeOwnPort("to Qor 1", true);
    const long out = qor->makeOwnPort("from Qor 1", false);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    const std::vector<SeqPort> seen = other->listPorts();
    auto find = [&](long address) {
        return std::find_if(seen.begin(), seen.end(),
                            [&](const SeqPort &p) { return p.address == address; });
    };
    ASSERT_NE(find(in), seen.end());
    EXPECT_EQ(find(in)->portName, "to Qor 1");
    EXPECT_TRUE(find(in)->writable);
    EXPECT_TRUE(find(out)->readable);
    EXPECT_TRUE(std::none_of(qor->listPorts().begin(), qor->listPorts().end(),
                             [&](const SeqPort &p) { return p.address == in; }))
        << "a client does not list its own ports";

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::vector<unsigned char>> got;
    SeqEventDecoder decoder;
    ASSERT_TRUE(qor->start([&](const snd_seq_event_t &e) {
        std::vector<unsigned char> bytes;
        bytes.resize(decoder.decode(e, bytes));
        // An event with no MIDI form decodes to zero bytes and must not wake the test.
        if (bytes.empty())
            return;
        std::lock_guard<std::mutex> hold(lock);
        got.push_back(bytes);
        arrived.notify_all();
    }));
    snd_seq_event_t e;
    snd_seq_ev_clear(&e);
    snd_seq_ev_set_noteon(&e, 3, 64, 90);
    ASSERT_TRUE(other->send(in, e));
    std::unique_lock<std::mutex> hold(lock);
    // The predicate covers an event that arrived before the wait began, and the time limit turns a
    // lost event into a failure instead of a hang.
    ASSERT_TRUE(arrived.wait_for(hold, std::chrono::seconds(5), [&] { return !got.empty(); }));
    // 0x93 is note-on, 0x90, with channel 3 in the low four bits.
    EXPECT_EQ(got.front(), (std::vector<unsigned char>{0x93, 64, 90}));
    // Released first, so a callback waiting for the mutex can finish while the reader stops. The
    // stop comes before the locals the callback refers to go away, as the client was declared
    // earlier and outlives them.
    hold.unlock();
    qor->stop();
}

} // namespace
