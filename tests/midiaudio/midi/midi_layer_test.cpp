// The layer over a driver made by class name: what start-up tells the
// driver and in what order, unusable drivers, opening ports once, packets
// through the ring into the scheduler's poll, and many driver threads
// filling the ring while the poll drains it.
#include "tests/midiaudio/midi_test_driver.h"

#include "midiaudio/midi/midi_layer.h"
#include "runtime/scheduler/scheduler_midi.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/clock.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using namespace qor::test::midi;
using qor::test::PostCapture;

// Checks the layer from start-up to delivery, using the tests' driver. Some tests look at what the
// driver heard and at the port counts; others queue packets and drive the scheduler's poll, with
// the typed-send seam replaced so that deliveries land in g_delivered. A test that swaps the seam
// puts the saved one back before it ends. The last test skips the scheduler and takes packets
// straight from the ring while several threads fill it.
class MidiLayer : public MidiLayerTest {};

// Two symbols carry the layer: "#SM_DI" is bound just while the driver is being made, whereas
// "#SM" still points to the layer afterwards.
TEST_F(MidiLayer, StartMakesTheDriverWithTheLayerKnownThenSetsItUp) {
    start();
    EXPECT_EQ(DriverWorld::heard,
              (std::vector<std::string>{"made, layer known", "setup"}));
    EXPECT_EQ(gensym("#SM_DI")->thing, nullptr) << "bound only while the driver is made";
    EXPECT_EQ(gensym("#SM")->thing, sysmidi_getinstance());
    EXPECT_TRUE(sysmidi_hasdriver());
    EXPECT_EQ(sysmidi_numinports(), 2);
    EXPECT_EQ(sysmidi_numoutports(), 1);
    // Each port counts for sixteen channels: two inputs give 32 and the one output gives 16.
    EXPECT_EQ(sysmidi_inchans(), 32);
    auto *layer = reinterpret_cast<qor::midi::Layer *>(sysmidi_getinstance());
    EXPECT_EQ(layer->inchans, 32);
    EXPECT_EQ(layer->outchans, 16);
}

// Two ways to end without a driver: one is made but does not call itself usable, or its class does
// not exist. Both leave a layer object with no ports.
TEST_F(MidiLayer, WithoutAUsableDriverTheLayerLivesEmptyAndSaysSo) {
    struct Case {
        const char *name;
        const char *classname;
        bool usable;
    } cases[] = {{"unusable", "qortestmidi", false}, {"no such class", "qornomidi", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The layer of the case before must go first, so that sysmidi_init builds a new one with
        // the settings changed below.
        qor::midi::layer_free();
        DriverWorld::usable = c.usable;
        qor::midi::default_driver_class() = c.classname;
        PostCapture posts;
        sysmidi_init();
        EXPECT_TRUE(posts.contains("No midi driver folder or default driver"));
        EXPECT_NE(sysmidi_getinstance(), nullptr);
        EXPECT_FALSE(sysmidi_usingdriver());
        EXPECT_EQ(sysmidi_numinports(), 0);
        EXPECT_EQ(sysmidi_inchans(), 0);
    }
    // With no layer at all the answers differ from those of an empty layer: one port and sixteen
    // channels instead of none.
    qor::midi::layer_free();
    EXPECT_EQ(sysmidi_getinstance(), nullptr);
    EXPECT_EQ(sysmidi_numinports(), 1) << "no layer: one port is claimed";
    EXPECT_EQ(sysmidi_inchans(), 16);
}

// An object whose "plugcontext" attribute can be set to 1, to stand for a plug-in as the one who
// asks for ports.
struct PlugContext {
    object ob;
    void *obex;
    qlong plugcontext;
};

// The static local makes and registers the class on the first call; later calls return the same
// one.
qorclass *plug_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("qortestplug", nullptr, nullptr, sizeof(PlugContext), nullptr, 0);
        class_obexoffset_set(k, offsetof(PlugContext, obex));
        class_addattr(k, attr_offset_new(gensym("plugcontext"), gensym("long"), 0, nullptr,
                                         nullptr, qlong(offsetof(PlugContext, plugcontext))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(MidiLayer, PortsOpenOnceAndNotForAPluginContext) {
    start();
    auto *plug = static_cast<PlugContext *>(object_alloc(plug_class()));
    plug->plugcontext = 1;
    // This call comes before the ordinary ones on purpose: the count of one further down also
    // shows that it did not use up the single opening.
    sysmidi_openports(&plug->ob);
    EXPECT_EQ(std::count(DriverWorld::heard.begin(), DriverWorld::heard.end(), "openports"), 0);
    sysmidi_openports(nullptr);
    sysmidi_openports(nullptr);
    tell("driver", {S("hello")});
    EXPECT_EQ(std::count(DriverWorld::heard.begin(), DriverWorld::heard.end(), "openports"), 1);
    EXPECT_EQ(DriverWorld::heard.back(), "hello 0") << "passed on to the driver that has it";
    object_free(plug);
}

// Drives the poll until the ring is empty.
void poll_all() {
    // The limit of a hundred rounds ends the loop even if the ring never drains.
    for (int i = 0; i < 100 && sysmidi_haspacket(); i++)
        sched_poll(1);
}

struct Delivered {
    std::vector<std::string> calls;
    double t0 = 0;
};
// Global because the functions put into the seam capture nothing. Tests reset it before they queue
// packets.
Delivered g_delivered;

// The status 0x92 is a note on for channel 2, and with the port's offset of 16 it arrives as
// channel 18. The first packet is stamped 50 ms after the start, when it is received; the second
// keeps its own time of 20.
TEST_F(MidiLayer, PacketsReachThePollStampedOnReceiptOrAtTheirOwnTime) {
    start();
    qor::MidiSeams saved = qor::midi_seams();
    qor::midi_seams().send_typed = [](scheduler *s, qor::MidiInputState *in, void *port,
                                      unsigned char *data) {
        double now = 0;
        // The scheduler's time during the call is the packet's stamp, which is how the test can
        // see 20 although the clock already stands at 50.
        scheduler_gettime(s, &now);
        g_delivered.calls.push_back(std::string(static_cast<t_midiportinfo *>(port)->name->name) +
                                    " kind " + std::to_string(in->kind) + " ch " +
                                    std::to_string(in->channel) + " d1 " + std::to_string(data[0]) +
                                    " at " + std::to_string(qlong(now - g_delivered.t0)));
    };
    g_delivered = {};
    g_delivered.t0 = t0;
    t_midiportinfo *keys = sysmidi_nametoport(gensym("Keys"), 1);
    keys->offset = 16;
    const unsigned char on[] = {0x92, 60, 100};
    advance(50.0);
    sysmidi_enqbigpacket(keys, on, 3, 1, 0.0);
    // A fourth argument of 0 makes the time given last count; with 1, as above, the time of
    // receipt is used.
    sysmidi_enqbigpacket(keys, on, 3, 0, t0 + 20.0);
    // The two packets already queued are still delivered, so the switch is looked at when a packet
    // enters and not when it leaves.
    keys->enabled = 0;
    sysmidi_enqbigpacket(keys, on, 3, 0, t0 + 30.0);
    EXPECT_TRUE(sysmidi_haspacket());
    poll_all();
    qor::midi_seams() = saved;
    EXPECT_EQ(g_delivered.calls,
              (std::vector<std::string>{"Keys kind 1 ch 18 d1 60 at 50", "Keys kind 1 ch 18 d1 60 at 20"}))
        << "the disabled port's packet was dropped at entry";
}

// The packet is queued while "Pads" still exists and the port is deleted before the poll. The
// "Keys" packet behind it shows that dropping one does not hold up the next.
TEST_F(MidiLayer, APacketOfADeletedPortIsDroppedAtDelivery) {
    start();
    qor::MidiSeams saved = qor::midi_seams();
    qor::midi_seams().send_typed = [](scheduler *, qor::MidiInputState *, void *port,
                                      unsigned char *) {
        g_delivered.calls.push_back(static_cast<t_midiportinfo *>(port)->name->name);
    };
    g_delivered = {};
    t_midiportinfo *pads = sysmidi_nametoport(gensym("Pads"), 1);
    const unsigned char on[] = {0x90, 1, 2};
    sysmidi_enqbigpacket(pads, on, 3, 1, 0.0);
    sysmidi_enqbigpacket(sysmidi_nametoport(gensym("Keys"), 1), on, 3, 1, 0.0);
    tell("deleteinport", {S("Pads")});
    EXPECT_EQ(sysmidi_nametoport(gensym("Pads"), 1), nullptr);
    poll_all();
    qor::midi_seams() = saved;
    EXPECT_EQ(g_delivered.calls, std::vector<std::string>{"Keys"});
}

// Eight threads queue 400 packets each on two ports while this thread takes them out. Packet
// lengths run from 8 bytes for thread 0 to 267 for thread 7, so both short and long storage are
// used.
TEST_F(MidiLayer, DriverThreadsFillTheRingWhileThePollDrains) {
    start();
    tell("createinport", {S("Second"), S("qortestmidi")});
    t_midiportinfo *ports[2] = {sysmidi_nametoport(gensym("Keys"), 1),
                                sysmidi_nametoport(gensym("Second"), 1)};
    ASSERT_NE(ports[1], nullptr);
    constexpr int kThreads = 8;
    constexpr int kPackets = 400;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            // Each packet: its thread, its number, then filler that makes
            // some long enough to force growth.
            std::vector<unsigned char> bytes(size_t(3 + (t * 37 + 5) % 300));
            for (int n = 0; n < kPackets; n++) {
                bytes[0] = (unsigned char)t;
                // The number is split into seven low bits and the rest: 300 is sent as 44 and 2,
                // and read back as 44 + 2 * 128.
                bytes[1] = (unsigned char)(n & 0x7f);
                bytes[2] = (unsigned char)(n >> 7);
                for (size_t i = 3; i < bytes.size(); i++)
                    bytes[i] = (unsigned char)(n + i);
                sysmidi_enqbigpacket(ports[t % 2], bytes.data(), qlong(bytes.size()), 1, 0.0);
            }
            // Counted down only after the thread's last packet is queued, which the loop condition
            // below relies on.
            --running;
        });
    std::vector<int> next(kThreads, 0);
    int taken = 0;
    bool whole = true;
    // running must be read before the ring is tested: once it is 0, every packet is in the ring,
    // so an empty ring then means the end.
    while (running > 0 || sysmidi_haspacket()) {
        t_midipacketheader h{};
        t_midipacketdata d{};
        // Nothing to take at this moment, though threads may still be filling the ring, so it
        // tries again.
        if (sysmidi_rcvpacket(&h, &d) != 0)
            continue;
        // A long packet comes in a block of its own, a short one in the bytes of the structure.
        // The block belongs to the receiver, who frees it below.
        const unsigned char *b = d.block ? d.block : d.bytes;
        const int t = b[0];
        const int n = b[1] | (b[2] << 7);
        // Order is checked for each thread by itself, since packets of different threads may mix
        // freely.
        whole = whole && h.port == ports[t % 2] && n == next[t] &&
                h.length == qlong(3 + (t * 37 + 5) % 300);
        for (qlong i = 3; i < h.length; i++)
            whole = whole && b[i] == (unsigned char)(n + i);
        next[t] = n + 1;
        ++taken;
        if (d.block)
            sysmem_freeptr(d.block);
    }
    for (auto &th : threads)
        th.join();
    EXPECT_TRUE(whole) << "every packet whole and each thread's in order";
    EXPECT_EQ(taken, kThreads * kPackets);
    // Shows that the ring really grew during the run, so the checks above cover packets moved
    // through a growing ring.
    EXPECT_GT(qor::midi::layer_state()->ring.capacity, qor::midi::kRingStartCapacity);
}

} // namespace
