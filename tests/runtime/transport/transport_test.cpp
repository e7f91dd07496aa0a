// Transports: the set-up and the global transport, named transports per
// scheduler, references, the attributes, the position of a running and a
// stopped transport, seeking, the time signature and its origin, clock
// sources and their notifications, the host sync block and the
// scheduler's suspend and resume told to the global transport.
#include "tests/runtime/transport/transport_fixture.h"
#include "support/post_capture.h"
#include "qor/attr.h"
#include "qor/eventcontext.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::SourceState;
using qor::test::TransportTest;

// The fixture's SetUp has already run itm_initclass, so the call in here is a second one and must
// leave the same global object in place. The host finds the sync block through the thing pointer
// of a fixed symbol, so that pointer and the block's transport and syncproc fields have to be
// valid as soon as set-up returns.
TEST_F(TransportTest, SetUpMakesTheGlobalTransportAndPublishesItsSyncBlock) {
    itm *g = itm_getglobal();
    ASSERT_NE(g, nullptr);
    itm_initclass(); // again: nothing changes
    EXPECT_EQ(itm_getglobal(), g);
    EXPECT_STREQ(itm_getname(g)->name, "internal");
    EXPECT_GE(g->refcount, 2) << "never freed by its users";
    EXPECT_EQ(g->sched, scheduler_getglobal());
    EXPECT_EQ(itm_getresolution(), 480);
    auto *block = reinterpret_cast<itm_syncblock *>(gensym("##plugsync_host##")->thing);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->transport, g);
    EXPECT_EQ(block->syncproc, itm_syncproc);
    EXPECT_EQ(block->numerator, 4);
    EXPECT_EQ(block->flags, 0);
    // Both lookups pass 0 for the create flag, so neither can make a transport. The first asks for
    // the default name itself; the second asks for an unknown name with the default source name,
    // and the global transport is the answer rather than null.
    EXPECT_EQ(itm_getnamed(gensym("<default>"), nullptr, nullptr, 0), g);
    EXPECT_EQ(itm_getnamed(gensym("nothing"), nullptr, gensym("<default>"), 0), g);
    qlong count = 0;
    symbol **names = nullptr;
    itm_getclocksources(&count, &names);
    ASSERT_GE(count, 1);
    EXPECT_NE(std::find(names, names + count, gensym("internal")), names + count);
    // itm_getclocksources hands back an array that the caller owns, though the symbols in it are
    // not the caller's to free.
    sysmem_freeptr(names);
}

// The lookup key is the name together with the scheduler: the same name on a second scheduler
// gives a second object, and the two share one samename list. Freeing one must take only that one
// out of the list, so the other can still be found.
TEST_F(TransportTest, OneTransportOfANamePerSchedulerSharingOneList) {
    EXPECT_EQ(itm_getnamed(name_, nullptr, nullptr, 0), t);
    scheduler *other = scheduler_new();
    EXPECT_EQ(itm_getnamed(name_, other, nullptr, 0), nullptr);
    itm *second = itm_getnamed(name_, other, nullptr, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, t);
    EXPECT_EQ(second->samename, t->samename);
    EXPECT_EQ(itm_getnamed(name_, other, nullptr, 1), second) << "found, not made twice";
    object_free(t);
    // TearDown frees t unless it is null, so clearing it here prevents a second free.
    t = nullptr;
    EXPECT_EQ(itm_getnamed(name_, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(itm_getnamed(name_, other, nullptr, 0), second) << "the table keeps the survivor";
    // Making the transport does not count as a reference. Two references and one dereference leave
    // a count of one, and the next dereference brings it to zero and frees the object.
    itm_reference(second);
    itm_reference(second);
    itm_dereference(second);
    EXPECT_EQ(itm_getnamed(name_, other, nullptr, 0), second);
    itm_dereference(second); // the last reference frees it
    EXPECT_EQ(itm_getnamed(name_, other, nullptr, 0), nullptr);
    // The scheduler goes last, after the transport bound to it has been freed.
    object_free(other);
}

// With the default name and a real source name, the new transport takes the source's name as its
// own. That is why itm_getfromarg finds it again from the source symbol alone.
TEST_F(TransportTest, DefaultNamesStandForTheSourceName) {
    symbol *source = gensym("TransportTest.default_source");
    itm *made = itm_getnamed(gensym("<default>"), nullptr, source, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(itm_getname(made), source);
    EXPECT_EQ(made->source, itm_clocksource_getnamed(source, 0));
    EXPECT_EQ(itm_getfromarg(nullptr, source), made);
    object_free(made);
}

TEST_F(TransportTest, MadeByClassNameOnTheGlobalSchedulerWithTheDefaultSource) {
    atom name;
    atom_setsym(&name, gensym("TransportTest.by_class_name"));
    auto *made = static_cast<itm *>(object_new_typed(gensym("nobox"), gensym("itm"), 1, &name));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->sched, scheduler_getglobal());
    EXPECT_EQ(made->source, qor::itm_globals().internal);
    EXPECT_EQ(itm_getnamed(gensym("TransportTest.by_class_name"), nullptr, nullptr, 0), made);
    object_free(made);
}

// A refused write leaves the old value standing, so the tempo still reads its initial 120 after
// the 0. The capture accumulates, so the count of 2 is one message for 0 and one for -3. Writing
// the sample rate changes nothing: it reads 44100 after 96000 was set.
TEST_F(TransportTest, TempoRefusesZeroAndSampleRateRefusesEveryValue) {
    PostCapture posted;
    EXPECT_NE(object_attr_setfloat(t, gensym("tempo"), 0), QERR_NONE);
    EXPECT_TRUE(posted.contains("cannot set master clock tempo negative or zero"));
    EXPECT_EQ(itm_gettempo(t), 120);
    object_attr_setfloat(t, gensym("tempo"), -3);
    EXPECT_EQ(posted.count("cannot set master clock tempo"), 2u);
    object_attr_setfloat(t, gensym("tempo"), 90);
    EXPECT_EQ(itm_gettempo(t), 90);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(t, gensym("tempo")), 90);
    object_attr_setfloat(t, gensym("sr"), 96000);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(t, gensym("sr")), 44100);
    EXPECT_EQ(object_attr_getlong(t, gensym("externalsync")), 0);
}

TEST_F(TransportTest, PositionRunsFromTheSchedulerClockAndHoldsWhenStopped) {
    EXPECT_EQ(itm_getstate(t), 0);
    run_for(100);
    EXPECT_EQ(itm_getticks(t), 0) << "stopped at creation";
    start();
    // Attached after start(), so the first resume is not recorded and the list checked at the end
    // begins with the tempo change.
    listen();
    run_for(500);
    EXPECT_DOUBLE_EQ(itm_getticks(t), 480) << "120 bpm: a quarter note per 500 ms";
    // The argument is an absolute position, not a distance: from 480, tick 960 is 480 ticks away,
    // which takes 500 ms at 120 bpm. Taken as a distance it would be 1000 ms.
    EXPECT_DOUBLE_EQ(itm_getfuturems(t, 960), logical_now() + 500);
    object_attr_setfloat(t, gensym("tempo"), 60);
    run_for(500);
    // At 60 bpm 500 ms is 240 ticks, added to the 480 reached before: 720. Applying the new tempo
    // to the whole run would give 480 instead.
    EXPECT_DOUBLE_EQ(itm_getticks(t), 720) << "the tempo change keeps the position";
    itm_pause(t);
    run_for(1000);
    EXPECT_DOUBLE_EQ(itm_getticks(t), 720);
    itm_resume(t);
    EXPECT_EQ(heard, (std::vector<std::string>{"attr_modified", "stop", "start"}));
}

// Contexts nest and the innermost one decides. The logical ticks are used only when that context
// names the transport being asked, so each begin needs its own end to bring back the plain reading
// for later code.
TEST_F(TransportTest, ATransportContextShowsTheLogicalTicksOnlyForItsTransport) {
    t->logicalticks = 42;
    EXPECT_EQ(itm_getticks(t), 0) << "no context: the source's position";
    eventcontext_begin(EVENTCONTEXT_TRANSPORT, 0, nullptr, itm_getglobal());
    EXPECT_EQ(itm_getticks(t), 0) << "a context of another transport";
    eventcontext_begin(EVENTCONTEXT_TRANSPORT, 0, nullptr, t);
    EXPECT_EQ(itm_getticks(t), 42);
    eventcontext_end();
    eventcontext_end();
    t->logicalticks = 0;
}

// itm_seek takes the old position and then the new one. At tick 960 in 4/4 two quarters have
// passed, so the signature change stores an origin at beat 3. Going back to 480 lands before that
// origin, where bars can't be counted from it, so it returns to tick 0, bar 1, beat 1.
TEST_F(TransportTest, SeekingBeforeTheOriginResetsBarCounting) {
    itm_seek(t, 0, 960);
    itm_settimesignature(t, 3, 4);
    EXPECT_EQ(t->originticks, 960);
    EXPECT_EQ(t->originbeat, 3);
    itm_seek(t, 960, 480);
    EXPECT_EQ(t->originticks, 0);
    EXPECT_EQ(t->originbar, 1);
    EXPECT_EQ(t->originbeat, 1);
    EXPECT_EQ(itm_getticks(t), 480);
}

TEST_F(TransportTest, TimeSignatureNotifiesOnlyOnChangeAndMeasuresBeats) {
    listen();
    itm_settimesignature(t, 6, 8);
    itm_settimesignature(t, 6, 8);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "timesigchanged"), 1);
    // From tick 100 the next eighth is at 240, which is 140 away, and the next multiple of 120 is
    // 20 away. At 480, a multiple of 240, the distance is 0 and not a whole beat.
    itm_seek(t, 0, 100);
    EXPECT_EQ(itm_nextbeat(t), 140) << "6/8: beats of 240 ticks";
    EXPECT_EQ(itm_nextunit(t, 120), 20);
    itm_seek(t, 100, 480);
    EXPECT_EQ(itm_nextbeat(t), 0) << "on a boundary";
    itm_settimesignature(t, 5, 0);
    qlong num = 0, den = 0;
    itm_gettimesignature(t, &num, &den);
    EXPECT_EQ(num, 5);
    EXPECT_EQ(den, 1) << "a denominator of 0 is stored as 1";
}

// A 4/4 bar is 1920 ticks, so 2400 is bar 2 with 480 ticks gone. With resetbarcount on, the change
// of signature cuts that bar short and its tick becomes bar 3, beat 1; with it off, the origin
// would keep beat 2.
TEST_F(TransportTest, ResetBarCountStartsTheNextBarAtTheNewOrigin) {
    object_attr_setlong(t, gensym("resetbarcount"), 1);
    itm_seek(t, 0, 2400); // bar 2, beat 2
    itm_settimesignature(t, 3, 4);
    EXPECT_EQ(t->originbar, 3);
    EXPECT_EQ(t->originbeat, 1);
    EXPECT_EQ(t->originunits, 0);
}

TEST_F(TransportTest, AnExternalSourceDrivesThePositionAndIgnoresPauseAndResume) {
    symbol *name = gensym("TransportTest.external");
    itm_clocksource *source = itm_clocksource_getnamed(name, 1);
    ASSERT_NE(source, nullptr);
    double tempo = 0;
    source->gettempo(source, t, &tempo);
    EXPECT_EQ(tempo, 127) << "a source made by name starts with the defaults";
    EXPECT_EQ(source->getstate(source, t), 0);
    qor::test::steer(source);
    // SourceState is static and shared by the tests that steer a source, so its values are set
    // before the transport starts reading from this one.
    SourceState::ticks = 1000;
    SourceState::state = 0;
    SourceState::tempo = 0;
    object_attr_setsym(t, gensym("clocksource"), name);
    EXPECT_EQ(object_attr_getlong(t, gensym("externalsync")), 1);
    EXPECT_EQ(itm_getticks(t), 1000);
    EXPECT_EQ(itm_gettempo(t), 120) << "a tempo of 0 reads as 120";
    // Under an external source the transport's own running flag stays 0 and itm_getstate asks the
    // source, so neither resume nor pause has an effect here.
    itm_resume(t);
    EXPECT_EQ(t->running, 0);
    SourceState::state = 1;
    itm_pause(t);
    EXPECT_EQ(itm_getstate(t), 1);
    // A name with no source behind it falls back to the internal source instead of failing.
    object_attr_setsym(t, gensym("clocksource"), gensym("nothing"));
    EXPECT_EQ(t->source, qor::itm_globals().internal);
    EXPECT_EQ(itm_getticks(t), 1000) << "the internal source takes the position over";
}

TEST_F(TransportTest, SourceNotificationsArriveInMaskOrderOnTheTransportsThreadOnly) {
    symbol *name = gensym("TransportTest.notifying");
    itm_clocksource *source = itm_clocksource_getnamed(name, 1);
    qor::test::steer(source);
    SourceState::ticks = 0;
    SourceState::state = 0;
    SourceState::tempo = 100;
    object_attr_setsym(t, gensym("clocksource"), name);
    listen();
    itm_timesignature_record sig = {3, 4, 0, 1};
    qlong running = 1;
    itm_notifymult_record all = {0xf, 90, 0, 960, &running, &sig};
    // scheduler_set changes the current scheduler and returns the previous one, so this one thread
    // can play another scheduler's thread and then go back.
    scheduler *other = scheduler_new();
    scheduler *before = scheduler_set(other);
    object_notify(source, gensym("notifymult"), &all);
    scheduler_set(before);
    EXPECT_TRUE(heard.empty()) << "another scheduler's thread: ignored";
    object_notify(source, gensym("notifymult"), &all);
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "attr_modified", "timesigchanged"}));
    // The tempo comes from the notification record, not from the source, which would report 100.
    EXPECT_EQ(t->lasttempo, 90);
    EXPECT_EQ(t->numerator, 3);
    heard.clear();
    // This message carries no record, so the transport asks the source for its state. The source
    // says 0 while the transport was just told it runs, hence the stop.
    object_notify(source, gensym("updatestate"), nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"stop"}));
    object_free(other);
}

TEST_F(TransportTest, SyncProcedureFillsTheBlockFromTheTransport) {
    object_attr_setfloat(t, gensym("tempo"), 90);
    itm_seek(t, 0, 2400);
    itm_settimesignature(t, 3, 8);
    itm_syncblock *b = t->sync;
    // A leftover value, to show that the procedure clears the field rather than leaving it alone.
    b->reserved1 = 5;
    itm_syncproc(b);
    EXPECT_EQ(b->reserved1, 0);
    EXPECT_EQ(b->flags, 0x1e);
    // Position counts quarter notes, 2400 / 480 = 5, whatever the signature. An eighth-note beat
    // is half a quarter, hence 0.5, and at 90 bpm a beat lasts 44100 * 60 / 90 = 29400 samples.
    EXPECT_DOUBLE_EQ(b->position, 5);
    EXPECT_EQ(b->numerator, 3);
    EXPECT_EQ(b->denominator, 8);
    EXPECT_FLOAT_EQ(b->beatlength, 0.5f);
    EXPECT_EQ(b->bar, 2) << "at the origin the time-signature change put there";
    EXPECT_EQ(b->beat, 2);
    EXPECT_DOUBLE_EQ(b->tempo, 90);
    EXPECT_DOUBLE_EQ(b->samplesperbeat, 44100.0 * 60 / 90);
}

TEST_F(TransportTest, TheSchedulersSuspendAndResumeReachTheGlobalTransportsListeners) {
    // The global transport outlives the test, so the listener must be detached from it in
    // TearDown; listen() records the target for that purpose.
    listen(itm_getglobal());
    sched_restart();
    EXPECT_EQ(heard, (std::vector<std::string>{"schedresumed"}));
}

} // namespace
