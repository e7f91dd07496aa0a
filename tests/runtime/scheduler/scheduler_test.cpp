// Schedulers and polls: the poll throttle, the slop, the setters, patcher
// schedulers chained to the global one and run by themselves, time outside
// a poll, the user stop, suspend and resume, the dump, the tracer switch
// and MIDI packets into the poll.
#include "tests/runtime/runtime_fixture.h"
#include "runtime/scheduler/scheduler_midi.h"
#include "support/post_capture.h"
#include "windows/dialogs/alert_utils.h"
#include "qor/attr.h"
#include "qor/clock.h"
#include "qor/obex.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::RuntimeTest;
using qor::test::RuntimeWorld;

// Clocks made by make() add the logical time here as they fire, so a test learns both how many
// fired and what time each saw. The usual round is to set clocks relative to t0, move the
// hand-driven timer clock with poll_at, then compare. Counts build up over several polls within a
// test unless it clears the list itself.
std::vector<double> g_seen; // logical times seen by firing clocks

void note_time(void *) { g_seen.push_back(clock_returntime()); }

class SchedulerTest : public RuntimeTest {
protected:
    void SetUp() override {
        // The base set-up drains the queues and polls, so the list is emptied after it and each
        // test starts from zero.
        RuntimeTest::SetUp();
        g_seen.clear();
    }
    void TearDown() override {
        // Clocks are freed here and not in the test bodies, so a scheduler a test made is already
        // gone by then. That works because freeing a scheduler unsets its clocks but leaves the
        // clock objects to their holder.
        for (qorclock *c : clocks_)
            clock_free(c);
        RuntimeTest::TearDown();
    }
    qorclock *make(scheduler *s = nullptr) {
        // Without a scheduler the clock belongs to the global one and fires from sched_poll; with
        // one it fires from scheduler_run, or from the poll while that scheduler is chained. The
        // owner is null because note_time ignores its argument.
        clocks_.push_back(s ? clock_new_withscheduler(nullptr, note_time, s)
                            : clock_new(nullptr, note_time));
        return clocks_.back();
    }
    std::vector<qorclock *> clocks_;
};

TEST_F(SchedulerTest, APollFiresAtMostTheThrottleAndWakesTheTimerForTheRest) {
    for (int i = 0; i < 100; ++i)
        clock_fset(make(), t0 + 1);
    // Zeroed after the clocks are set, so only signals made by the poll itself are counted.
    RuntimeWorld::timer_signals = 0;
    poll_at(t0 + 1);
    EXPECT_EQ(g_seen.size(), 40u);
    EXPECT_EQ(RuntimeWorld::timer_signals, 1) << "clocks remain: the timer looks again";
    // The 100 clocks share one due time and go in portions of the throttle: 40 in the first poll,
    // 40 in the second and the last 20 in the third.
    sched_poll(1);
    sched_poll(1);
    EXPECT_EQ(g_seen.size(), 100u);
    qlong old = 0;
    // Zero is a real setting, unlike -1, which only reads. The throttle outlives the test and the
    // fixture does not restore it, so the old value is put back below.
    sched_setpollthrottle(0, &old);
    clock_fset(make(), t0 + 1);
    sched_poll(1);
    EXPECT_EQ(g_seen.size(), 100u) << "a throttle of 0 fires nothing";
    sched_setpollthrottle(old, nullptr);
}

TEST_F(SchedulerTest, LogicalTimeFollowsTheClockUnlessItIsSlopLate) {
    struct Case {
        double late;
        // The limit itself counts as late: with a slop of 25, a clock 24.9 ms late still sees its
        // own due time, while one exactly 25 ms late sees the poll's time. For a clock due at
        // 1050, 10 ms late gives 1050 and 30 ms late gives 1080.
        bool own_time;
    } cases[] = {{0, true}, {10, true}, {24.9, true}, {25, false}, {30, false}};
    for (const Case &k : cases) {
        g_seen.clear();
        // Taken from the present clock and not from t0, because each case has moved the clock on
        // and poll_at does not move it back.
        const double due = RuntimeWorld::now.load() + 50;
        clock_fset(make(), due);
        poll_at(due + k.late);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0], k.own_time ? due : due + k.late) << "late by " << k.late;
    }
    double old = 0;
    // The slop setter takes the place for the old value first and returns that pointer, while the
    // throttle setters take the new value first and return the old one.
    EXPECT_EQ(sched_setslop(&old, 5.0), &old);
    EXPECT_EQ(old, 25.0);
    g_seen.clear();
    const double due = RuntimeWorld::now.load() + 50;
    clock_fset(make(), due);
    poll_at(due + 10);
    EXPECT_EQ(g_seen[0], due + 10) << "10 ms is late with a slop of 5";
    // Back to the value found above, since the slop is shared by the tests that follow and the
    // set-up does not reset it.
    sched_setslop(nullptr, 25.0);
}

TEST_F(SchedulerTest, SettersAnswerTheOldValueAndMinusOneOnlyReads) {
    qlong old = 0;
    // The expected 40, 100, 1000 and 25 are the values in force when no test has left its own
    // behind, so a test that changes one must restore it.
    EXPECT_EQ(sched_setpollthrottle(-1, &old), 40);
    EXPECT_EQ(old, 40);
    // Each set answers what the one before it left: 40 gives way to 10, then 10 gives way to 40
    // again.
    EXPECT_EQ(sched_setpollthrottle(10, &old), 40);
    EXPECT_EQ(sched_setpollthrottle(40, nullptr), 10);
    EXPECT_EQ(sched_setqueuethrottle(-1, &old), 100);
    EXPECT_EQ(sched_setqueuethrottle(7, nullptr), 100);
    EXPECT_EQ(sched_setqueuethrottle(100, &old), 7);
    sysqelem_setthrottle(-1, &old);
    EXPECT_EQ(old, 1000);
    double slop = 0;
    sched_setslop(&slop, -1.0);
    EXPECT_EQ(slop, 25.0);
}

TEST_F(SchedulerTest, OutsideAPollTimeMovesInStepsAndNeverBack) {
    double a = 0, b = 0, c = 0, d = 0;
    scheduler *g = scheduler_getglobal();
    scheduler_gettime_nocache(g, &a);
    // One millisecond is within the step, so the answer is repeated; two more make 3 ms since the
    // first answer, and the time moves on by all three at once.
    advance(1);
    scheduler_gettime_nocache(g, &b);
    EXPECT_EQ(a, b) << "1 ms later: the same answer";
    advance(2);
    scheduler_gettime_nocache(g, &c);
    EXPECT_EQ(c, a + 3) << "3 ms later: moved on";
    // Only the stored time goes back here, not the timer clock, and the next answer still holds at
    // the latest one given.
    scheduler_settime(g, t0 - 500);
    scheduler_gettime_nocache(g, &d);
    EXPECT_EQ(d, c) << "setting the time back does not take answers back";
    // Leaves the global time level with the timer clock, so the 500 ms step back does not reach
    // later tests.
    scheduler_settime(g, RuntimeWorld::now.load());
}

TEST_F(SchedulerTest, AChainedSchedulerLendsItsClocksToTheGlobalList) {
    scheduler *s = scheduler_new();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(scheduler_any_threads_possible(), 1) << "an unchained scheduler runs by itself";
    scheduler_chaintoglobal(s, 1);
    EXPECT_EQ(scheduler_any_threads_possible(), 0);
    EXPECT_EQ(scheduler_ischained(s), 1);
    EXPECT_EQ(object_attr_getlong(s, gensym("chaintoglobal")), 1);
    // While chained, both answer with the same mutex and the same clock list, so whoever works on
    // this scheduler's clocks must hold the global lock.
    EXPECT_EQ(scheduler_get_clock_mutex(s), scheduler_get_clock_mutex(scheduler_getglobal()));
    EXPECT_EQ(scheduler_getclkset(s), scheduler_getclkset(scheduler_getglobal()));
    qorclock *mine = make(s), *late = make(s);
    // The offset delays the firing but not the time the clock sees: set for t0 + 10 with offset 3,
    // it fires in the poll at t0 + 13 and notes t0 + 10. The other clock, at t0 + 40, stays in the
    // list.
    clock_fset2(mine, t0 + 10, 3);
    clock_fset(late, t0 + 40);
    EXPECT_EQ(qor::test::global_clock_count(), 2);
    poll_at(t0 + 13);
    EXPECT_EQ(g_seen, (std::vector<double>{t0 + 10}));
    // Unchained, the clock goes home at its time (any offset dropped).
    clock_fset2(mine, t0 + 20, 5);
    // Unchaining through the attribute takes both clocks out of the global list, which drops to 0,
    // yet they remain set in their own scheduler.
    object_attr_setlong(s, gensym("chaintoglobal"), 0);
    EXPECT_EQ(scheduler_ischained(s), 0);
    EXPECT_EQ(qor::test::global_clock_count(), 0);
    EXPECT_EQ(clock_isset_nolock(mine), 1);
    poll_at(t0 + 100);
    EXPECT_EQ(g_seen.size(), 1u) << "the global poll no longer sees them";
    // The scheduler's own time is placed just before the due time, and the run to t0 + 20 then
    // fires the clock. Had the offset of 5 been kept, it would not be due until t0 + 25.
    scheduler_settime(s, t0 + 19);
    scheduler_run(s, t0 + 20);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1], t0 + 20) << "its time, offset gone";
    EXPECT_EQ(clock_isset_nolock(late), 1);
    object_free(s);
    EXPECT_EQ(clock_isset_nolock(late), 0) << "freeing a scheduler unsets its clocks";
    EXPECT_EQ(scheduler_any_threads_possible(), 0);
}

TEST_F(SchedulerTest, ARunMakesItsSchedulerCurrentAndStopsAtTheThrottle) {
    scheduler *s = scheduler_new();
    // These clocks are due at 100 to 144, all before the run's end at 200, so only the throttle
    // can stop the first run.
    for (int i = 0; i < 45; ++i)
        clock_fset(make(s), 100 + i);
    struct Probe {
        scheduler *seen; // first word null: not taken for an object
        void *pad[3];
    } probe_owner{};
    qorclock *probe = clock_new_withscheduler(
        &probe_owner, [](void *p) { static_cast<Probe *>(p)->seen = scheduler_get(); }, s);
    clock_fset(probe, 100);
    // The probe is due at 100, among the earliest, so it takes one of the 40 places and 39 noting
    // clocks fire; the second run fires the remaining 6.
    scheduler_run(s, 200);
    EXPECT_EQ(probe_owner.seen, s);
    EXPECT_EQ(scheduler_get(), scheduler_getglobal()) << "restored after the run";
    EXPECT_EQ(g_seen.size(), 39u) << "40 per run, the probe included";
    scheduler_run(s, 200);
    EXPECT_EQ(g_seen.size(), 45u);
    // A shift moves the scheduler and its clocks together.
    clock_fset(make(s), 300);
    scheduler_shift(s, 50);
    scheduler_run(s, 349);
    EXPECT_EQ(g_seen.size(), 45u);
    scheduler_run(s, 350);
    EXPECT_EQ(g_seen.size(), 46u);
    // The probe was not made by make(), so TearDown does not know it. It has to go before its
    // owner, a local, leaves scope.
    clock_free(probe);
    object_free(s);
}

// A shift changes the times of clocks already in order; clocks set and
// unset after it must find their places among the new times, whatever
// order the list had built over the old ones.
TEST_F(SchedulerTest, ClocksSetAndUnsetAfterAShiftSortAmongTheShiftedOnes) {
    struct Due {
        void *not_an_object; // first word null: not taken for an object
        double time;         // the time the clock is set for, after the shift
    };
    // Static so that the callback, which captures nothing, can reach it; cleared because it would
    // keep its contents if the test were repeated.
    static std::vector<double> fired;
    fired.clear();
    // Sized once and not grown, because the clocks keep pointers to its elements and a
    // reallocation would leave them dangling.
    std::vector<Due> dues(600);
    scheduler *s = scheduler_new();
    std::vector<qorclock *> early, late;
    auto note = [](void *d) { fired.push_back(static_cast<Due *>(d)->time); };
    for (int i = 0; i < 300; ++i) {
        // 7919 leaves 119 when divided by 300 and shares no factor with 300, so the times run 0,
        // 119, 238, 57 and so on without a repeat.
        const int time = (i * 7919) % 300; // every time 0..299, scattered
        dues[i] = {nullptr, time + 1000.0};
        early.push_back(clock_new_withscheduler(&dues[i], note, s));
        clock_fset(early.back(), time);
    }
    scheduler_shift(s, 1000);
    for (int i = 0; i < 300; ++i) {
        // The late clocks are set in falling order, 1299.5 down to 1000.5, so each belongs between
        // or beside shifted clocks standing on the whole numbers 1000 to 1299.
        dues[300 + i] = {nullptr, 1299.5 - i};
        late.push_back(clock_new_withscheduler(&dues[300 + i], note, s));
        clock_fset(late.back(), 1299.5 - i);
    }
    // Every third early clock goes, at indices 0 to 297, which makes 100 and leaves 500 to fire.
    size_t unset = 0;
    for (size_t i = 0; i < early.size(); i += 3, ++unset)
        clock_unset(early[i]);
    qlong throttle = 0;
    // The default throttle would end the run after 40 clocks; this one lets all that are due fire
    // in a single run.
    sched_setpollthrottle(10000, &throttle);
    scheduler_run(s, 2000);
    sched_setpollthrottle(throttle, nullptr);
    EXPECT_EQ(fired.size(), 600u - unset);
    // Each entry is the time its clock was set for, not the time it saw, so a sorted list shows
    // that the firing order was right.
    EXPECT_TRUE(std::is_sorted(fired.begin(), fired.end()));
    ASSERT_FALSE(fired.empty());
    EXPECT_EQ(fired.front(), 1000.5) << "the clock at 0 (now 1000) was unset";
    EXPECT_EQ(fired.back(), 1299.5);
    for (qorclock *c : early)
        clock_free(c);
    for (qorclock *c : late)
        clock_free(c);
    object_free(s);
}

TEST_F(SchedulerTest, TheSchedulerOfAnObject) {
    scheduler *s = scheduler_new(), *patchers = scheduler_new();
    Owner *plain = new_owner(), *own = new_owner(), *patcher = new_owner(), *boxed = new_owner();
    symbol *hash_s = gensym("#S"), *hash_p = gensym("#P");
    // Three ways to a scheduler are set up: one held directly under #S, one reached through the
    // object under #P, and neither, which gives the global one.
    object_obex_store(own, hash_s, s);
    object_obex_store(patcher, hash_s, patchers);
    object_obex_store(boxed, hash_p, patcher);
    EXPECT_EQ(scheduler_fromobject(nullptr), scheduler_getglobal());
    EXPECT_EQ(scheduler_fromobject(plain), scheduler_getglobal());
    EXPECT_EQ(scheduler_fromobject(own), s);
    EXPECT_EQ(scheduler_fromobject(boxed), patchers);
    void *cached = nullptr;
    object_obex_lookup(boxed, hash_s, &cached);
    EXPECT_EQ(cached, patchers) << "remembered under #S";
    // The objects go first, so none still refers to a scheduler that has been freed.
    for (Owner *o : {plain, own, patcher, boxed})
        freeobject(o);
    object_free(s);
    object_free(patchers);
}

TEST_F(SchedulerTest, TheUserStopDropsClocksAndAlertsOnce) {
    struct Alerts {
        int count = 0;
        std::string text;
    } alerts;
    qor::AlertResponderSlot previous = qor::alert_setresponder(
        [](void *p, const qor::AlertRequest &r) {
            auto *a = static_cast<Alerts *>(p);
            ++a->count;
            a->text = r.message;
            return 0;
        },
        &alerts);
    static std::vector<std::string> told;
    told.clear();
    // The fixture puts the runtime seams back after the test, so this one needs no restoring here,
    // unlike the alert responder.
    qor::runtime_seams().notify_transport = [](symbol *s) { told.push_back(s->name); };
    clock_fset(make(), t0 + 1);
    sched_stop();
    // A second stop while already stopped neither alerts again nor tells the listeners again.
    sched_stop();
    EXPECT_EQ(alerts.count, 1);
    EXPECT_EQ(alerts.text, "Choose Resume to restart the scheduler.");
    EXPECT_EQ(qor::test::global_clock_count(), 0);
    clock_fset(make(), t0 + 2);
    poll_at(t0 + 5);
    EXPECT_TRUE(g_seen.empty()) << "clocks set while stopped are dropped";
    sched_restart();
    EXPECT_EQ(g_qor_ouchstop, 0);
    clock_fset(make(), t0 + 6);
    poll_at(t0 + 6);
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(told, (std::vector<std::string>{"schedsuspended", "schedresumed"}));
    // The stop key, held during a main-queue pass.
    qor::runtime_seams().stop_key_down = [] { return true; };
    sched_dequeue();
    sched_dequeue();
    EXPECT_EQ(alerts.count, 2) << "stopped once more, alerted once more";
    // The key is let go before the restart, because TearDown runs more main-queue passes while the
    // test's seams are still in place, and a held key would stop the scheduler again.
    qor::runtime_seams().stop_key_down = nullptr;
    sched_restart();
    // The responder's context is a local of this test, so it must not stay registered after the
    // test returns.
    qor::alert_setresponder(previous.responder, previous.context);
}

TEST_F(SchedulerTest, SuspendAndResumeTellTheirListenersFromTheMainQueue) {
    static std::vector<std::string> told;
    told.clear();
    qor::runtime_seams().notify_transport = [](symbol *s) { told.push_back(s->name); };
    sched_suspend();
    EXPECT_EQ(g_sched_suspended, 1);
    EXPECT_TRUE(told.empty()) << "deferred to the main queue";
    // Resuming before any main-queue pass does not cancel the pending notice: the one pass below
    // delivers both, in order.
    sched_resume();
    sched_dequeue();
    EXPECT_EQ(g_sched_suspended, 0);
    EXPECT_EQ(told, (std::vector<std::string>{"schedsuspended", "schedresumed"}));
}

TEST_F(SchedulerTest, TheDumpListsTheGlobalClocks) {
    // Both times lie far beyond the test clock, so neither clock fires. In the dump the first
    // figure includes the offset, 20000000.5 + 1, and the second is the time alone.
    clock_fset2(make(), 20000000.5, 1);
    clock_fset(make(), 20000010);
    PostCapture cap;
    sched_takedump();
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text.rfind("time ", 0), 0u);
    EXPECT_EQ(lines[1].text, "  1: t 20000001.50 20000000.50");
    EXPECT_EQ(lines[2].text, "  2: t 20000010.00 20000010.00");
}

TEST_F(SchedulerTest, TracingHoldsOverdriveOffOnce) {
    static int holds = 0;
    holds = 0;
    qor::RuntimeSeams &s = qor::runtime_seams();
    s.overdrive_lock = [] { ++holds; };
    s.overdrive_unlock = [] { --holds; };
    trace_enable(1);
    // Enabling twice takes one hold, and disabling twice at the end gives one back; otherwise the
    // count would not return to 0.
    trace_enable(1);
    EXPECT_EQ(holds, 1);
    static bool at_breakpoint;
    at_breakpoint = true;
    s.tracer_can_step = [] { return at_breakpoint; };
    trace_enable(0);
    EXPECT_EQ(holds, 1) << "at a breakpoint the tracer runs on and tracing stays";
    at_breakpoint = false;
    trace_enable(0);
    trace_enable(0);
    EXPECT_EQ(holds, 0);
}

TEST_F(SchedulerTest, PublishedNames) {
    EXPECT_NE(gensym("__takeover")->thing, nullptr);
    // Other code can find these functions by name alone: the symbol's thing field holds the
    // function's address, compared here as a plain pointer.
    EXPECT_EQ(reinterpret_cast<void *>(gensym("sched_disablequeue")->thing),
              reinterpret_cast<void *>(sched_disablequeue));
    EXPECT_EQ(reinterpret_cast<void *>(gensym("clock_setowner")->thing),
              reinterpret_cast<void *>(clock_setowner));
    // The record is read as an array of doubles, so the places of its entries matter; entry 4 is
    // the reciprocal of entry 3.
    auto *record = reinterpret_cast<double *>(gensym("__takeover")->thing);
    EXPECT_EQ(record[3], 44.1);
    EXPECT_DOUBLE_EQ(record[4], 1 / 44.1);
}

// MIDI through the poll: what the layer hands the port's listeners.
struct MidiLog {
    // Shared by the callbacks below: the calls in the order they came, one input state that
    // carries an open system-exclusive message from packet to packet, and the packets yet to be
    // received.
    std::vector<std::string> calls;
    qor::MidiInputState input{};
    std::vector<qor::MidiPacket> waiting;
};
MidiLog g_midi;

TEST_F(SchedulerTest, MidiPacketsAreDeliveredInThePoll) {
    // The MIDI seams are separate from the runtime seams that the fixture saves, so the test saves
    // and restores them itself.
    qor::MidiSeams saved = qor::midi_seams();
    qor::MidiSeams &m = qor::midi_seams();
    g_midi = MidiLog{};
    m.in_use = [] { return true; };
    m.receive = [](qor::MidiPacket *p) {
        if (g_midi.waiting.empty())
            return false;
        *p = g_midi.waiting.front();
        g_midi.waiting.erase(g_midi.waiting.begin());
        // The packet was copied in and out of the queue, so its byte pointer is aimed at the
        // inline bytes of the copy just handed over.
        p->bytes = p->inlineBytes;
        return true;
    };
    m.port_input = [](void *) { return &g_midi.input; };
    m.port_channeloffset = [](void *) { return int16_t{16}; };
    m.send_raw = [](qlong mode, scheduler *, qor::MidiInputState *, void *, unsigned char *,
                    qlong n) {
        g_midi.calls.push_back("raw" + std::to_string(mode) + ":" + std::to_string(n));
    };
    m.handle_mapping = [](qor::MidiInputState *, void *, unsigned char *) {
        g_midi.calls.push_back("map");
    };
    m.send_typed = [](scheduler *, qor::MidiInputState *in, void *, unsigned char *b) {
        g_midi.calls.push_back("typed " + std::to_string(in->kind) + "/" +
                               std::to_string(in->channel) + "/" + std::to_string(b[0]));
    };
    int port = 0;
    auto packet = [&](std::initializer_list<unsigned char> bytes) {
        qor::MidiPacket p{};
        p.port = &port;
        p.length = static_cast<qlong>(bytes.size());
        p.time = RuntimeWorld::now.load();
        std::copy(bytes.begin(), bytes.end(), p.inlineBytes);
        g_midi.waiting.push_back(p);
    };
    // A one-byte real-time message is only passed on raw, in mode 1. For 0x92 the kind is 1 and
    // the channel 2 plus the port's offset of 16, giving typed 1/18/60.
    packet({0xF8});
    packet({0x92, 60, 100});
    packet({0xF0, 1, 2});
    // This packet starts with a data byte and is understood only because the one before left the
    // message open. Both parts are typed 7/16, followed by the packet's first byte, 240 and then
    // 3.
    packet({3, 0xF7});
    sched_poll(1);
    EXPECT_EQ(g_midi.calls, (std::vector<std::string>{"raw1:1", "raw2:3", "map", "typed 1/18/60",
                                                      "raw2:3", "map", "typed 7/16/240", "raw3:3",
                                                      "raw2:2", "map", "typed 7/16/3", "raw3:2"}));
    EXPECT_EQ(g_midi.input.insysex, 0) << "the end byte closed the system-exclusive message";
    // Outside the poll the mapping stays off.
    g_midi.calls.clear();
    // Status 0x80 gives kind 0 and channel 0 plus 16, and the typed call starts at the first data
    // byte: 0/16/1.
    unsigned char note[] = {0x80, 1, 2};
    sched_midipacket_scheduler(&port, note, 3, nullptr, 5, nullptr);
    EXPECT_EQ(g_midi.calls, (std::vector<std::string>{"raw2:3", "typed 0/16/1"}));
    qor::midi_seams() = saved;
}

} // namespace
