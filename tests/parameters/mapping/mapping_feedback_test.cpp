// MIDI feedback: a parameter mapped to a MIDI control sends its value to
// the outputs whose mapping switch is on, in the message its control
// makes, on the channel as each port counts it; a change made by an
// incoming message waits 200 ms after the last of them, on the
// scheduler's logical time, and what the record's own send changes does
// not send again.
#include "mapping_fixture.h"
#include "support/hook_scope.h"
#include "tests/runtime/runtime_fixture.h"

#include "parameters/mapping/mapping_hooks.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace qor::test::mapping {
namespace {

struct Ports {
    static inline t_midiportinfo ports[3] = {};
    static inline std::vector<std::string> sent;
    static inline bool on = true;
    static inline void (*inside_send)() = nullptr;
    static inline MappingTest *test = nullptr;
};

void fake_send(t_midiportinfo *port, qlong count, qlong b1, qlong b2, qlong b3) {
    Ports::sent.push_back(std::string(port->name->name) + " " + std::to_string(count) + ": " +
                          std::to_string(b1) + " " + std::to_string(b2) + " " + std::to_string(b3));
    if (auto inside = Ports::inside_send) {
        Ports::inside_send = nullptr;
        inside();
    }
}

class MappingFeedback : public MappingTest {
protected:
    void SetUp() override {
        MappingTest::SetUp();
        saved_seams = runtime_seams();
        runtime_seams().timer_now = [] { return RuntimeWorld::now.load(); };
        runtime_seams().request_queue_pass = [] {};
        runtime_seams().request_redraw_pass = [] {};
        runtime_seams().timer_signal = [] {};
        clear_global_clocks();
        advance(10000);
        sched_poll(1);
        const struct {
            const char *name;
            int16_t offset;
            char mapping;
        } ports[] = {{"A", 0, 1}, {"B", 16, 1}, {"Off", 0, 0}};
        for (int i = 0; i < 3; i++) {
            Ports::ports[i] = t_midiportinfo{};
            Ports::ports[i].name = gensym(ports[i].name);
            Ports::ports[i].offset = ports[i].offset;
            Ports::ports[i].mappingenabled = ports[i].mapping;
        }
        Ports::sent.clear();
        Ports::on = true;
        MappingHooks &h = mapping_hooks();
        h.has_outgoing_mapping = [] { return qlong(Ports::on); };
        h.numoutports = [] { return qlong(3); };
        h.indextoport = [](qlong i) { return i >= 0 && i < 3 ? &Ports::ports[i] : nullptr; };
        h.sendbytes = fake_send;
    }
    void TearDown() override {
        Ports::inside_send = nullptr;
        clear_global_clocks();
        drain_queues();
        runtime_seams() = saved_seams;
        MappingTest::TearDown();
    }
    static void advance(double ms) { RuntimeWorld::now = RuntimeWorld::now.load() + ms; }
    // Polls at that many ms after now; what went out meanwhile.
    static std::vector<std::string> after(double ms) {
        advance(ms);
        sched_poll(1);
        auto out = Ports::sent;
        Ports::sent.clear();
        return out;
    }
    // A device answering the feedback by moving the parameter itself.
    static void device_answers() { static_cast<MappingFeedback *>(Ports::test)->move("cutoff", 25); }
    RuntimeSeams saved_seams{};
    HooksEmptied<MappingHooks> hooks{mapping_hooks()};
};

using Sent = std::vector<std::string>;

TEST_F(MappingFeedback, AChangedValueGoesOutAtOnceInItsControlsMessagePerPort) {
    const struct {
        const char *what, *src, *range;
        double scale, set;
        Sent sent;
    } cases[] = {
        {"a controller on channel 3", "7.ctrl.2.chan.midi", "0 100", 1, 50,
         {"A 3: 178 7 64"}},
        {"a controller on a channel of port B", "7.ctrl.18.chan.midi", "0 100", 1, 100,
         {"B 3: 178 7 127"}},
        {"with an exponent, the curve undone", "9.ctrl.0.chan.midi", "0 100", 2, 25,
         {"A 3: 176 9 64"}},
        {"a note", "60.note.3.chan.midi", "0 1", 1, 1, {"A 3: 147 60 64"}},
        {"pitch bend", "bend.1.chan.midi", "0 100", 1, 100, {"A 3: 225 127 127"}},
        {"a 14-bit controller: MSB, then LSB", "7.ctrl14.0.chan.midi", "0 100", 1, 50,
         {"A 3: 176 7 64", "A 3: 176 39 0"}},
        {"a name of no kind sends nothing", "7.knob.0.chan.midi", "0 100", 1, 50, {}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "p" + std::to_string(n++);
        param(name.c_str(), "0", c.range);
        ASSERT_EQ(map({"midi", c.src, name.c_str(), 0, 1, 2, c.scale}), 0);
        stored("midi", name.c_str())->zod = 1;
        move(name.c_str(), c.set);
        EXPECT_EQ(after(0), c.sent);
    }
    Ports::on = false;
    move("p0", 10);
    EXPECT_EQ(after(1), Sent{}) << "no output sends mapping feedback";
}

TEST_F(MappingFeedback, AnIncomingMessagesValueGoesBack200MsAfterTheLastOfThem) {
    param("cutoff", "0", "0 100");
    ASSERT_EQ(map({"midi", "7.ctrl.18.chan.midi", "cutoff", 0, 100}), 0);
    midi(3, 7, 127, 18, "Pads");
    EXPECT_EQ(after(100), Sent{}) << "waiting";
    midi(3, 7, 0, 18, "Pads");
    EXPECT_EQ(after(150), Sent{}) << "the second message moved it";
    EXPECT_EQ(after(49), Sent{});
    EXPECT_EQ(after(2), Sent{"B 3: 178 7 0"}) << "200 ms after the last, on port B's channel 3";
    EXPECT_EQ(after(500), Sent{}) << "once";
    parameter_map *t = table();
    EXPECT_EQ(hashtab_getsize(t->outgoing), 1) << "one record for the parameter";
}

TEST_F(MappingFeedback, WhatTheRecordsOwnSendChangesIsNotSentAgain) {
    param("cutoff", "0", "0 100");
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff", 0, 100}), 0);
    move("cutoff", 50);
    Ports::test = this;
    // A device that answers the feedback by moving the parameter, inside
    // the send.
    Ports::inside_send = device_answers;
    EXPECT_EQ(after(0), Sent{"A 3: 176 7 64"});
    EXPECT_EQ(value("cutoff"), 25);
    EXPECT_EQ(after(1), Sent{});
    EXPECT_EQ(after(300), Sent{});
}

// The feedback tick runs inside the scheduler's global region while the
// main thread pushes values, each holding its parameter's lock and taking
// the global region to tell the owner's clients: the tick must not wait
// for the parameter's lock, or the two threads wait for each other.
TEST_F(MappingFeedback, TicksOnTheSchedulerThreadBesideMovesOnTheMainThread) {
    param("cutoff", "0", "0 100");
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff", 0, 100}), 0);
    std::atomic<bool> done{false};
    std::thread scheduler([&] {
        while (!done.load()) {
            sched_poll(1);
            std::this_thread::yield();
        }
        sched_poll(1);
    });
    for (int i = 0; i <= 500; i++)
        move("cutoff", i % 101);
    done = true;
    scheduler.join();
    ASSERT_FALSE(Ports::sent.empty());
    EXPECT_EQ(Ports::sent.back(), "A 3: 176 7 122") << "the last move, 96 of 100, went out";
}

} // namespace
} // namespace qor::test::mapping
