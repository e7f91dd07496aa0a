// Incoming channel messages offered to parameter mapping by the poll:
// note off, note on, control change and pitch bend only, from ports whose
// mapping switch is on, with the channel counted across ports and the
// port's name and letter.
#include "tests/midiaudio/midi_test_driver.h"

#include "parameters/mapping/midi_event_watcher.h"

#include "qor/scheduler.h"

namespace {

using namespace qor::test::midi;

// Records what the poll offers to parameter mapping, one line of text for each notification. The
// fixture starts the layer, sets up the "Pads" port, and only then installs the watcher, which
// TearDown takes out again. Each packet goes through the real ring and scheduler poll, so the
// recorded text shows the whole path from a port to the watcher.
std::vector<std::string> g_events;

// The line reads kind, two data bytes, channel, port name and port letter. For 0xB2 7 99 on "Pads"
// it is "3 7 99 ch 18 Pads 2": the kind is the status's upper half without its top bit, and
// channel 2 is added to the offset 16.
void watch(const midi_eventnotification &e) {
    g_events.push_back(std::to_string(e.kind) + " " + std::to_string(e.data1) + " " +
                       std::to_string(e.data2) + " ch " + std::to_string(e.channel) + " " +
                       e.portname->name + " " + std::to_string(e.portnumber));
}

class MappingEvents : public MidiLayerTest {
protected:
    void SetUp() override {
        MidiLayerTest::SetUp();
        start();
        // "Keys" keeps letter 0 and offset 0, so values from the two ports cannot be confused.
        tell("portabbrev", {S("innum"), S("Pads"), L(2)});
        tell("portoffset", {S("innum"), S("Pads"), L(16)});
        g_events.clear();
        qor::parameters::midi_event_watcher() = watch;
    }
    void TearDown() override {
        qor::parameters::midi_event_watcher() = nullptr;
        MidiLayerTest::TearDown();
    }
    // Queues the bytes as one packet and polls until the ring is empty. The limit of ten rounds
    // lets a ring that never drains fail the test instead of hanging it.
    void packet(const char *port, std::vector<unsigned char> bytes) {
        sysmidi_enqbigpacket(sysmidi_nametoport(gensym(port), 1), bytes.data(),
                             qlong(bytes.size()), 1, 0.0);
        for (int i = 0; i < 10 && sysmidi_haspacket(); i++)
            sched_poll(1);
    }
};

TEST_F(MappingEvents, OnlyFourKindsFromMappedPortsReachMapping) {
    struct Case {
        const char *what;
        const char *port;
        std::vector<unsigned char> bytes;
        std::vector<std::string> events;
    } cases[] = {
        {"note on", "Keys", {0x91, 60, 100}, {"1 60 100 ch 1 Keys 0"}},
        {"note off", "Keys", {0x80, 60, 64}, {"0 60 64 ch 0 Keys 0"}},
        {"control change on an offset port", "Pads", {0xB2, 7, 99}, {"3 7 99 ch 18 Pads 2"}},
        {"pitch bend", "Pads", {0xE0, 0, 64}, {"6 0 64 ch 16 Pads 2"}},
        {"running status keeps the kind", "Pads", {5, 6}, {"6 5 6 ch 16 Pads 2"}},
        {"poly pressure", "Keys", {0xA0, 60, 1}, {}},
        {"program change", "Keys", {0xC0, 3}, {}},
        {"channel pressure", "Keys", {0xD0, 3}, {}},
        {"system exclusive", "Keys", {0xF0, 1, 2, 0xF7}, {}},
        {"a clock", "Keys", {0xF8}, {}},
    };
    // The order of the cases matters: "running status" sends only 5 and 6, and takes its kind and
    // channel from the 0xE0 that the case before left on "Pads".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_events.clear();
        packet(c.port, c.bytes);
        EXPECT_EQ(g_events, c.events);
    }
    tell("mappingenable", {S("Keys"), L(0)});
    g_events.clear();
    // A note on would be reported as kind 1 if the switch were still on.
    packet("Keys", {0x90, 1, 1});
    EXPECT_TRUE(g_events.empty()) << "a port with mapping off offers nothing";
}

} // namespace
