// The "alsamidi" driver over a stand-in sequencer client (this machine has
// no sequencer): ports from the client's list and its own two ports, the
// application's switches for them, sources connected when ports open and
// when enabled, events queued on their port stamped on receipt, bytes
// sent as events, announcements keeping the port list current, and a
// start without a sequencer.
#include "tests/midiaudio/midi_test_driver.h"

#include "midiaudio/drivers/alsamidi.h"
#include "platform/alsa_seq/seq_event_decoder.h"
#include "runtime/application/application_record.h"
#include "support/post_capture.h"

#include "qor/defer.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <set>

namespace {

using namespace qor::test::midi;
using qor::platform::SeqClient;
using qor::platform::SeqPort;
using qor::platform::seq_address;

// Differs from the client numbers the tests give to other ports. Addresses are client times 256
// plus port, so port 2 of this client is 32770.
constexpr int kOwnClient = 128;

// What the fake client records and what the tests feed it. It lives in the fixture rather than in
// the client, so tests can still read it after the driver has let its client go.
struct FakeSequencer {
    std::vector<SeqPort> ports;
    std::set<long> connected;
    std::vector<std::string> own;
    std::vector<std::pair<long, std::vector<unsigned char>>> sent;
    SeqClient::Reader reader;
    bool stopped = false;
};
// Set by SetUp and cleared only after the layer is freed; the fake client uses it without a null
// check.
FakeSequencer *g_seq = nullptr;
bool g_no_sequencer = false;

class FakeClient final : public SeqClient {
public:
    int clientId() const override { return kOwnClient; }
    std::vector<SeqPort> listPorts() override { return g_seq->ports; }
    long makeOwnPort(const std::string &name, bool) override {
        g_seq->own.push_back(name);
        // The name is pushed first, so the size is already 1 for the first own port, which gets
        // number 2; the second gets 3. The receipt test relies on this when it addresses port 2.
        return seq_address(kOwnClient, int(g_seq->own.size()) + 1);
    }
    // Answers false for an address that is already connected, since the set then inserts nothing.
    bool connectSource(long address) override { return g_seq->connected.insert(address).second; }
    void disconnectSource(long address) override { g_seq->connected.erase(address); }
    bool send(long address, snd_seq_event_t &event) override {
        std::vector<unsigned char> bytes;
        // The decoder runs first, as the argument, and its returned count then sets the vector's
        // length.
        bytes.resize(decoder.decode(event, bytes));
        g_seq->sent.emplace_back(address, bytes);
        return true;
    }
    // No reading thread is started. The tests call the kept reader themselves, so events arrive at
    // a known point on the test's own thread.
    bool start(Reader reader) override {
        g_seq->reader = std::move(reader);
        return true;
    }
    void stop() override { g_seq->stopped = true; }

private:
    qor::platform::SeqEventDecoder decoder;
};

// Replaces the driver's opener. A null client with the error filled in plays the machine without a
// sequencer.
std::unique_ptr<SeqClient> open_fake(std::string &error) {
    if (g_no_sequencer) {
        error = "no sequencer";
        return nullptr;
    }
    return std::make_unique<FakeClient>();
}

SeqPort port(int client, int number, const char *name, bool readable, bool writable) {
    SeqPort p;
    p.address = seq_address(client, number);
    p.clientName = "client " + std::to_string(client);
    p.portName = name;
    p.readable = readable;
    p.writable = writable;
    return p;
}

// Walks the layer's indexes until one has no port, so the result shows the order as well as the
// names. Pass 1 for inputs and 0 for outputs.
std::vector<std::string> port_names(qlong isinput) {
    std::vector<std::string> out;
    for (qlong i = 0; t_midiportinfo *p = sysmidi_indextoport(i, isinput); ++i)
        out.push_back(p->name->name);
    return out;
}

// Splits the address back into its two parts: client 40 port 3 is 10243, which gives 40 and
// remainder 3. Velocity is fixed at 100, the last byte the tests expect.
snd_seq_event_t note_on_from(long source, int destport, int channel, int note) {
    snd_seq_event_t e;
    snd_seq_ev_clear(&e);
    snd_seq_ev_set_noteon(&e, channel, note, 100);
    e.source.client = (unsigned char)(source / 256);
    e.source.port = (unsigned char)(source % 256);
    e.dest.client = kOwnClient;
    e.dest.port = (unsigned char)destport;
    return e;
}

// The event does not say which port came or went, as clearing leaves its data zero. A refresh can
// therefore only learn of the change by listing the ports again.
snd_seq_event_t announcement(int type) {
    snd_seq_event_t e;
    snd_seq_ev_clear(&e);
    e.type = snd_seq_event_type_t(type);
    e.source.client = SND_SEQ_CLIENT_SYSTEM;
    e.source.port = SND_SEQ_PORT_SYSTEM_ANNOUNCE;
    return e;
}

struct Taken {
    std::string port;
    std::vector<unsigned char> bytes;
    bool stamped;
    bool operator==(const Taken &) const = default;
};

std::vector<Taken> take_all() {
    std::vector<Taken> out;
    t_midipacketheader h;
    t_midipacketdata d;
    while (sysmidi_rcvpacket(&h, &d) == 0) {
        // Long messages arrive in a separate block that belongs to the receiver, short ones inside
        // the packet itself. The bytes are copied out before the block is freed.
        const unsigned char *bytes = d.block ? d.block : d.bytes;
        out.push_back({h.port->name->name, {bytes, bytes + h.length},
                       (h.flags & SYSMIDI_STAMP_ON_RECEIPT) != 0});
        if (d.block)
            sysmem_freeptr(d.block);
    }
    return out;
}

// Counts the layer's "sysmidi_changed" notices.
struct Listener {
    // The object header has to stay the first field, because the object functions treat a pointer
    // to the listener as a pointer to an object.
    object ob;
    int changes;
};
qorclass *listener_class() {
    // Built on the first call and kept, so the class is registered once however often a listener
    // is made.
    static qorclass *c = [] {
        qorclass *k = class_new("alsamiditestlistener", nullptr, nullptr, sizeof(Listener),
                                nullptr, 0);
        class_addmethod(
            k,
            qor::as_method(+[](Listener *x, symbol *, symbol *msg, void *, void *) {
                // Symbols are unique per name, so comparing pointers is enough. Other notices pass
                // uncounted.
                if (msg == gensym("sysmidi_changed"))
                    ++x->changes;
            }),
            "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class AlsaMidiDriver : public MidiLayerTest {
protected:
    void SetUp() override {
        MidiLayerTest::SetUp();
        // The driver name and the opener must both be in place before a test calls start(), which
        // is when the driver looks for its client.
        qor::midi::default_driver_class() = "alsamidi";
        saved_opener = qor::midi::alsamidi_client_opener();
        qor::midi::alsamidi_client_opener() = open_fake;
        g_no_sequencer = false;
        seq = {};
        g_seq = &seq;
        // Covers a port for both directions, one that only receives, one that only sends, and two
        // sharing a name, so that the layer has to tell the twins apart.
        seq.ports = {port(20, 0, "Keystation MIDI 1", true, true),
                     port(24, 0, "Synth In", false, true),
                     port(28, 0, "MIDI 1", true, false), port(32, 0, "MIDI 1", true, false)};
    }
    void TearDown() override {
        // Goes first: freeing the layer may still reach the fake client, which needs the opened
        // sequencer state behind it.
        qor::midi::layer_free();
        qor::midi::alsamidi_client_opener() = saved_opener;
        g_seq = nullptr;
        MidiLayerTest::TearDown();
    }
    // The switches sit on the application object, which is not part of the fixture, so each test
    // that depends on them sets them before start(). Turning sources off removes "from Qor 1" and
    // turning destinations off removes "to Qor 1".
    void set_switches(char sources, char destinations) {
        qor::ApplicationObject *app = qor::application();
        ASSERT_NE(app, nullptr);
        app->disablevirtualmidisources = sources;
        app->disablevirtualmididestinations = destinations;
    }
    FakeSequencer seq;
    qor::midi::SeqClientOpener saved_opener = nullptr;
};

TEST_F(AlsaMidiDriver, PortsComeFromTheSequencerWithOwnPortsAsTheApplicationAllows) {
    struct Case {
        char sources, destinations;
        std::vector<std::string> own, inputs, outputs;
    } cases[] = {
        {0, 0, {"to Qor 1", "from Qor 1"},
         {"to Qor 1", "Keystation MIDI 1", "MIDI 1", "MIDI 1 2"},
         {"from Qor 1", "Keystation MIDI 1", "Synth In"}},
        {1, 0, {"to Qor 1"}, {"to Qor 1", "Keystation MIDI 1", "MIDI 1", "MIDI 1 2"},
         {"Keystation MIDI 1", "Synth In"}},
        {0, 1, {"from Qor 1"}, {"Keystation MIDI 1", "MIDI 1", "MIDI 1 2"},
         {"from Qor 1", "Keystation MIDI 1", "Synth In"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.sources) + std::to_string(c.destinations));
        set_switches(c.sources, c.destinations);
        // Each pass makes the own ports afresh; names left from the previous pass would fail the
        // comparison and shift the port numbers.
        seq.own.clear();
        start();
        EXPECT_EQ(seq.own, c.own);
        EXPECT_EQ(port_names(1), c.inputs);
        EXPECT_EQ(port_names(0), c.outputs);
        // The second "MIDI 1" in the list is client 32, so the numbered name must lead to address
        // 8192 and not to client 28.
        EXPECT_EQ(sysmidi_nametoport(gensym("MIDI 1 2"), 1)->data1, seq_address(32, 0));
        qor::midi::layer_free();
    }
    set_switches(0, 0);
}

TEST_F(AlsaMidiDriver, SourcesConnectWhenPortsOpenAndFollowTheEnabledSwitch) {
    set_switches(0, 0);
    start();
    // Switches off the first of the twins, client 28, while nothing is connected. Opening must
    // honour it, leaving clients 20 and 32.
    tell("portenable", {S("MIDI 1"), L(0)});
    EXPECT_TRUE(seq.connected.empty()) << "nothing is connected before the ports open";
    sysmidi_openports(nullptr);
    EXPECT_EQ(seq.connected, (std::set<long>{seq_address(20, 0), seq_address(32, 0)}))
        << "enabled sources only, never our own port";
    // With the ports open, the switch acts at once: client 28 joins, client 20 is dropped and
    // client 32 stays as it was.
    tell("portenable", {S("MIDI 1"), L(1)});
    tell("portenable", {S("Keystation MIDI 1"), L(0)});
    EXPECT_EQ(seq.connected, (std::set<long>{seq_address(28, 0), seq_address(32, 0)}));
}

TEST_F(AlsaMidiDriver, EventsAreQueuedOnTheirPortStampedOnReceipt) {
    set_switches(0, 0);
    start();
    ASSERT_TRUE(seq.reader);
    // Channel 2 counts from zero, so the status byte expected below is 0x90 plus 2, or 0x92.
    seq.reader(note_on_from(seq_address(20, 0), 0, 2, 60));
    seq.reader(note_on_from(seq_address(99, 0), 0, 2, 61)); // nobody we know
    // The sender is unknown here too, but the event is addressed to own port 2, so it is filed
    // under that port instead of being dropped.
    seq.reader(note_on_from(seq_address(40, 3), 2, 5, 62)); // sent to "to Qor 1"
    seq.reader(announcement(SND_SEQ_EVENT_PORT_START));
    snd_seq_event_t sx;
    snd_seq_ev_clear(&sx);
    // Well beyond what a packet holds inline, so this takes the block path in take_all(). The
    // event only points at these bytes, so the vector must outlive the reader call.
    std::vector<unsigned char> big(3000, 0x11);
    big.front() = 0xF0;
    snd_seq_ev_set_sysex(&sx, big.size(), big.data());
    // The port stays 0 from the clearing, which makes the source 32:0, the port listed as "MIDI 1
    // 2".
    sx.source.client = 32;
    sx.dest.client = kOwnClient;
    seq.reader(sx);
    EXPECT_EQ(take_all(), (std::vector<Taken>{{"Keystation MIDI 1", {0x92, 60, 100}, true},
                                              {"to Qor 1", {0x95, 62, 100}, true},
                                              {"MIDI 1 2", big, true}}));
}

TEST_F(AlsaMidiDriver, BytesLeaveAsEventsOnlyOnEnabledPorts) {
    set_switches(0, 0);
    start();
    t_midiportinfo *synth = sysmidi_nametoport(gensym("Synth In"), 0);
    t_midiportinfo *own = sysmidi_nametoport(gensym("from Qor 1"), 0);
    // One byte at a time, as "midiout" sends: an event once the message is whole.
    for (qlong b : {0x90, 60, 100})
        sysmidi_sendbytes(synth, 1, b, 0, 0);
    // A whole message given in one call leaves as one event, without waiting for more bytes.
    sysmidi_sendbytes(own, 3, 0xB1, 7, 64);
    // One start byte, 3100 data bytes and one end byte make the 3102 expected below, spread over
    // the last two of the four sends.
    sysmidi_sendbytes(synth, 1, 0xF0, 0, 0);
    for (int i = 0; i < 3100; ++i)
        sysmidi_sendbytes(synth, 1, 0x22, 0, 0);
    sysmidi_sendbytes(synth, 1, 0xF7, 0, 0);
    // Disables the output, so the note after it must not add a fifth send.
    tell("portenable", {S("Synth In"), L(0), L(1)});
    sysmidi_sendbytes(synth, 3, 0x90, 1, 1);
    ASSERT_EQ(seq.sent.size(), 4u);
    EXPECT_EQ(seq.sent[0], std::make_pair(seq_address(24, 0), std::vector<unsigned char>{0x90, 60, 100}));
    EXPECT_EQ(seq.sent[1].first, own->data1);
    EXPECT_EQ(seq.sent[1].second, (std::vector<unsigned char>{0xB1, 7, 64}));
    EXPECT_EQ(seq.sent[2].second.size() + seq.sent[3].second.size(), 3102u)
        << "a long exclusive leaves in pieces, whole";
    EXPECT_EQ(seq.sent[3].second.back(), 0xF7);
}

TEST_F(AlsaMidiDriver, AnnouncementsKeepThePortListCurrentOnTheMainThread) {
    // Without own ports, the lists below hold the sequencer's ports alone.
    set_switches(1, 1);
    start();
    sysmidi_openports(nullptr);
    auto *listener = static_cast<Listener *>(object_alloc(listener_class()));
    listener->changes = 0;
    object_attach_byptr(listener, sysmidi_getinstance());
    // Kept across the refresh on purpose: the record of an unplugged port is marked retired, and
    // the pointer can still be read afterwards.
    t_midiportinfo *gone = sysmidi_nametoport(gensym("MIDI 1"), 1);
    // Index 2 is client 28, the first of the twins. The remaining one keeps the name "MIDI 1 2"
    // after the refresh instead of taking over the freed name.
    seq.ports.erase(seq.ports.begin() + 2);                  // "MIDI 1" unplugged
    seq.ports.push_back(port(36, 1, "Pads", true, false));   // "Pads" plugged in
    // Arrives before the refresh has run, so the port is still known and the note is queued. It is
    // the first of the two packets taken at the end.
    seq.reader(note_on_from(seq_address(28, 0), 0, 0, 1));   // still in flight
    seq.reader(announcement(SND_SEQ_EVENT_PORT_EXIT));
    seq.reader(announcement(SND_SEQ_EVENT_PORT_START));
    EXPECT_EQ(port_names(1), (std::vector<std::string>{"Keystation MIDI 1", "MIDI 1", "MIDI 1 2"}))
        << "nothing changes off the main thread's turn";
    // Runs the deferred refresh. Both announcements were already waiting, which is why the
    // listener counts one change.
    sched_dequeue();
    EXPECT_EQ(port_names(1), (std::vector<std::string>{"Keystation MIDI 1", "MIDI 1 2", "Pads"}));
    EXPECT_TRUE(gone->retired);
    EXPECT_EQ(listener->changes, 1) << "two announcements, one refresh";
    EXPECT_TRUE(seq.connected.count(seq_address(36, 1))) << "a new source joins open ports";
    // The same source as before, but now retired, so this note is dropped while the one from
    // "Pads" gets through.
    seq.reader(note_on_from(seq_address(28, 0), 0, 0, 2));
    seq.reader(note_on_from(seq_address(36, 1), 0, 0, 3));
    const std::vector<Taken> taken = take_all();
    ASSERT_EQ(taken.size(), 2u) << "the unplugged port's later events are dropped";
    EXPECT_EQ(taken[1], (Taken{"Pads", {0x90, 3, 100}, true}));
    // Detached before it is freed, so the layer is not left notifying an object that is gone.
    object_detach_byptr(listener, sysmidi_getinstance());
    object_free(listener);
}

TEST_F(AlsaMidiDriver, StopEndsReadingAndNoSequencerMeansNoPortsQuietly) {
    start();
    sysmidi_stop();
    EXPECT_TRUE(seq.stopped);
    // Discards the stopped driver, so that the next start() has to call the opener again and meets
    // the missing sequencer.
    qor::midi::layer_free();
    g_no_sequencer = true;
    qor::test::PostCapture posts;
    start();
    // The driver itself still counts as present; only its port lists are empty, and nothing is
    // posted about it.
    EXPECT_TRUE(sysmidi_hasdriver());
    EXPECT_EQ(sysmidi_numinports() + sysmidi_numoutports(), 0);
    EXPECT_TRUE(posts.lines().empty());
    t_midiportinfo *none = nullptr;
    // Sending to a null port has no result to compare: the check is that the call returns.
    sysmidi_sendbytes(none, 3, 0x90, 1, 1);
}

} // namespace
