// Time-valued attributes: what a class declares, how an instance's time
// object takes, checks, formats and reports values, how it schedules its
// owner's task (fixed units on clocks and set-clocks, others on the
// owner's transport, quantized, limited), and how it follows transports
// and their notifications. Scheduler polls are driven by hand.
#include "objects/objects_entries.h"
#include "runtime/timing/time_record.h"
#include "tests/runtime/transport/transport_fixture.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"
#include "qor/attrprops.h"
#include "qor/obex.h"
#include "qor/setclock.h"
#include "qor/timeobject.h"

#include <string>
#include <vector>

namespace qor::test {
namespace {

// Checks time objects by giving each one a plain owner, Host, whose fields record what the time
// object does to it. The fixture's host() builds a class for the wanted flags, allocates a Host,
// names the test's transport on it and then makes the time object "delay", whose task is
// host_task. A test sets values through set(), schedules, moves time with poll_at or run_steps,
// and compares the counters in Host and the fields seen through rec(). Hosts own their time
// objects and are freed before the transport they use.
struct Host {
    // Must stay the first member: time_new is given the address of this header, and host_task
    // casts the owner it gets back straight to Host.
    object ob;
    object *delay;
    object *grid;
    double delayms;
    // No constructor runs on a Host, so counters that start at 0 and the null checks in host_free
    // both rest on object_alloc returning zeroed memory.
    int runs;
    // Second argument of the last run. It is checked for a host made with TIME_FLAGS_USEQUEUE,
    // where the run comes through time_tick and carries the defer byte.
    qlong lastdefer;
    void *lastowner;
    int reschedules;
    // Answer given to the "canschedule" message: 0 holds the schedule back, 1 lets it through.
    qlong canschedule;
    qlong quantize;
};

void host_task(void *owner, qlong deferred) {
    auto *h = static_cast<Host *>(owner);
    ++h->runs;
    h->lastdefer = deferred;
    h->lastowner = owner;
}

void host_free(Host *h) {
    // Runs as the class's free method, so the time objects go while their owner still exists. A
    // host whose test made no grid keeps null there and skips that call.
    if (h->delay)
        freeobject(h->delay);
    if (h->grid)
        freeobject(h->grid);
}

void *host_reschedule(Host *h, object *) {
    ++h->reschedules;
    return nullptr;
}

// The integer travels in the pointer-sized return value, so an answer of 0 arrives as a null
// pointer.
void *host_canschedule(Host *h, symbol *) { return reinterpret_cast<void *>(h->canschedule); }

std::string fresh(const char *stem) {
    // One counter serves every stem and is not reset between tests, because class names stay
    // registered for the whole process. If the first call asks for "host" and the second for "sc",
    // they give tm_test_host_1 and tm_test_sc_2.
    static int serial = 0;
    return std::string("tm_test_") + stem + "_" + std::to_string(++serial);
}

// A host class with "delay" declared with the given flags, "delayms" to
// listen with, and "quantize" for time_enable_attributes.
qorclass *host_class(qlong flags) {
    // Flags are fixed when the attribute is declared, so each call makes a new class under a fresh
    // name instead of sharing one between tests.
    qorclass *c =
        class_new(fresh("host").c_str(), nullptr, as_method(host_free), sizeof(Host), nullptr, 0);
    class_time_addattr(c, "delay", "Delay Time", flags);
    // Both offset attributes have null accessors, so setting them writes the Host field directly.
    // That lets a test read h->delayms to see what a listening time object stored.
    class_addattr(c, attr_offset_new(gensym("delayms"), gensym("float64"), 0, nullptr, nullptr,
                                     offsetof(Host, delayms)));
    class_addattr(c, attr_offset_new(gensym("quantize"), gensym("long"), 0, nullptr, nullptr,
                                     offsetof(Host, quantize)));
    class_addmethod(c, as_method(host_reschedule), "reschedule", ATOM_CANT, 0);
    class_addmethod(c, as_method(host_canschedule), "canschedule", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

std::vector<std::string> texts(qlong argc, atom *argv) {
    std::vector<std::string> out;
    for (qlong i = 0; i < argc; ++i) {
        // Longs print bare and floats with six decimals, so 1 gives "1" as a long but "1.000000"
        // as a float. An expected text therefore checks the atom's type as well as its value.
        // Atoms that are neither symbol nor long are read as floats.
        if (atom_gettype(argv + i) == ATOM_SYM)
            out.push_back(atom_getsym(argv + i)->name);
        else if (atom_gettype(argv + i) == ATOM_LONG)
            out.push_back(std::to_string(atom_getlong(argv + i)));
        else
            out.push_back(std::to_string(atom_getfloat(argv + i)));
    }
    return out;
}

std::vector<std::string> property(qorclass *c, const char *attr, const char *prop) {
    qlong argc = 0;
    atom *argv = nullptr;
    // Passing a null array asks the getter to allocate one, which then belongs to this function.
    // The texts are copied out before it is freed.
    class_attr_attr_getvalueof(c, gensym(attr), gensym(prop), &argc, &argv);
    std::vector<std::string> out = texts(argc, argv);
    if (argv)
        sysmem_freeptr(argv);
    return out;
}

class TimeObjectTest : public TransportTest {
protected:
    // The fixture frees its transport itself: the time objects' references
    // must never be the last.
    void SetUp() override {
        TransportTest::SetUp();
        itm_reference(t);
    }
    void TearDown() override {
        // Hosts go first because freeing one also frees its time objects, which may still hold a
        // clock on the transport and a reference to it.
        for (Host *h : hosts)
            freeobject(&h->ob);
        TransportTest::TearDown();
    }
    // A host on the test's transport, its "delay" made with these flags.
    Host *host(qlong flags, bool own_transport = true) {
        // The "transport" attribute exists only when the class is declared with
        // TIME_FLAGS_TRANSPORT, so it is added for the declaration. The time object itself is made
        // with the caller's flags unchanged.
        qlong declared = own_transport ? flags | TIME_FLAGS_TRANSPORT : flags;
        auto *h = static_cast<Host *>(object_alloc(host_class(declared)));
        // Recorded straight after allocation, so TearDown frees the host even if a fatal assertion
        // ends the test early.
        hosts.push_back(h);
        // Named before time_new, which picks up its owner's transport as it is made. Without a
        // name the time object would run on the global transport.
        if (own_transport)
            object_attr_setsym(h, gensym("transport"), name_);
        h->delay = time_new(&h->ob, gensym("delay"), host_task, flags);
        return h;
    }
    static timeobject *rec(object *x) { return reinterpret_cast<timeobject *>(x); }
    static std::vector<std::string> value_of(Host *h) {
        qlong argc = 0;
        atom *argv = nullptr;
        // Reads through the owner's attribute rather than the time object, so the getter installed
        // by class_time_addattr is exercised too.
        object_attr_getvalueof(h, gensym("delay"), &argc, &argv);
        std::vector<std::string> out = texts(argc, argv);
        if (argv)
            sysmem_freeptr(argv);
        return out;
    }
    // The atoms are taken by value because time_setvalue wants a writable array. The null selector
    // means the first atom is already the value.
    static void set(object *t, std::vector<atom> atoms) {
        time_setvalue(t, nullptr, static_cast<qlong>(atoms.size()), atoms.data());
    }
    std::vector<Host *> hosts;
};

TEST_F(TimeObjectTest, DeclaringOffersTheUnitsTheFlagsAllowAndTheCompanions) {
    const struct {
        qlong flags;
        std::vector<std::string> units;
    } cases[] = {
        {TIME_FLAGS_TICKSONLY, {"ticks", "bars.beats.units", "notevalues"}},
        {TIME_FLAGS_FIXEDONLY, {"ms", "hh:mm:ss", "hz", "samples"}},
        {0, {"ms", "hh:mm:ss", "ticks", "bars.beats.units", "notevalues", "hz", "samples"}},
    };
    for (const auto &c : cases) {
        qorclass *k = host_class(c.flags);
        EXPECT_EQ(property(k, "delay", "units"), c.units) << c.flags;
        EXPECT_EQ(property(k, "delay", "style"), std::vector<std::string>{"time"});
        EXPECT_EQ(property(k, "delay", "category"), std::vector<std::string>{"Timing"});
        EXPECT_EQ(property(k, "delay", "label"), std::vector<std::string>{"Delay Time"});
        // None of the three flag sets in the table contains TIME_FLAGS_USEQUEUE, so the class must
        // not gain a "defer" attribute.
        EXPECT_EQ(class_attr_get(k, gensym("defer")), nullptr);
    }
    qorclass *k = host_class(TIME_FLAGS_LOOKAHEAD | TIME_FLAGS_USEQUEUE | TIME_FLAGS_TRANSPORT |
                             TIME_FLAGS_EVENTLIST);
    for (const char *companion : {"lookahead", "defer", "transport", "eventlist"}) {
        ASSERT_NE(class_attr_get(k, gensym(companion)), nullptr) << companion;
        // The "timeobj" property of a companion names the time attribute it belongs to, which is
        // how the two are tied together in the class.
        EXPECT_EQ(property(k, companion, "timeobj"), std::vector<std::string>{"delay"});
    }
    EXPECT_EQ(property(k, "lookahead", "invisible"), std::vector<std::string>{"1"});
    EXPECT_EQ(property(k, "defer", "style"), std::vector<std::string>{"onoff"});
}

TEST_F(TimeObjectTest, ANewTimeObjectJoinsItsOwnersInterface) {
    Host *h = host(TIME_FLAGS_TICKSONLY | TIME_FLAGS_USECLOCK, false);
    timeobject *t = rec(h->delay);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->unit, gensym("ticks")) << "ticks-only starts in ticks";
    EXPECT_EQ(t->eventlist, gensym("nothing"));
    EXPECT_EQ(time_getnamed(&h->ob, gensym("delay")), h->delay);
    EXPECT_EQ(time_getitm(h->delay), itm_getglobal()) << "no transport named: the global one";
    EXPECT_NE(t->clock, nullptr);
    EXPECT_NE(t->tclock, nullptr);
    EXPECT_EQ(object_method(h->delay, gensym("getowner")), h);

    Host *other = host(0);
    EXPECT_EQ(rec(other->delay)->unit, gensym("ms"));
    EXPECT_EQ(rec(other->delay)->clock, nullptr) << "clocks only with 0x10";
    // The first argument is the object whose interface lists the new time object, and the last is
    // the one reported as its owner. So "grid" is looked up on other, while "getowner" answers h.
    object *custom = time_new_custom(&other->ob, gensym("grid"), host_task, 0, &h->ob);
    EXPECT_EQ(object_method(custom, gensym("getowner")), h);
    // Freed by hand because host_free knows only the delay and grid fields, and this object is
    // stored in neither.
    freeobject(custom);
    EXPECT_EQ(time_getnamed(&other->ob, gensym("grid")), nullptr) << "gone from the table";
}

TEST_F(TimeObjectTest, ValuesParseStoreAndFormatBackInTheirUnit) {
    Host *h = host(TIME_FLAGS_TICKSONLY);
    timeobject *t = rec(h->delay);
    set(h->delay, {S("4n")});
    EXPECT_EQ(time_getticks(h->delay), 480);
    EXPECT_EQ(t->unit, gensym("notevalues"));
    EXPECT_EQ(value_of(h), (std::vector<std::string>{"4n", "notevalues"}));
    EXPECT_DOUBLE_EQ(time_getms(h->delay), 500) << "at 120 bpm";
    EXPECT_EQ(time_isfixedunit(h->delay), 0);

    // With no atoms at all the selector itself becomes the value: an eighth note is half of 480,
    // so 240 ticks.
    time_setvalue(h->delay, gensym("8n"), 0, nullptr); // a selector goes in front
    EXPECT_EQ(time_getticks(h->delay), 240);
    set(h->delay, {S("nonsense"), S("units")});
    EXPECT_EQ(time_getticks(h->delay), 240) << "a value that does not parse changes nothing";

    Host *f = host(0);
    set(f->delay, {F(250), S("ms")});
    EXPECT_EQ(time_isfixedunit(f->delay), 1);
    EXPECT_DOUBLE_EQ(time_getms(f->delay), 250);
    set(f->delay, {L(4410), S("samples")});
    EXPECT_DOUBLE_EQ(rec(f->delay)->samples, 4410);
    // 4410 samples at 44100 per second last a tenth of a second, so 100 ms.
    EXPECT_DOUBLE_EQ(time_getms(f->delay), 100);
    set(f->delay, {S("1.1.0")});
    EXPECT_TRUE(rec(f->delay)->flags & TIME_FLAGS_BBUSOURCE);
    EXPECT_FALSE(rec(f->delay)->flags & TIME_FLAGS_FIXED);
    set(f->delay, {L(3), S("ms")});
    EXPECT_FALSE(rec(f->delay)->flags & TIME_FLAGS_BBUSOURCE) << "each parse decides the mark";
}

TEST_F(TimeObjectTest, APositiveMinimumRefusesSmallerValues) {
    Host *h = host(TIME_FLAGS_POSITIVE);
    set(h->delay, {F(50), S("ms")});
    std::vector<atom> ten = {F(10), S("ms")};
    ASSERT_EQ(object_attr_setvalueof(h->delay, gensym("positiveminimum"), 2, ten.data()),
              QERR_NONE);
    set(h->delay, {F(5), S("ms")});
    EXPECT_DOUBLE_EQ(time_getms(h->delay), 50) << "below the minimum";
    set(h->delay, {F(20), S("ms")});
    EXPECT_DOUBLE_EQ(time_getms(h->delay), 20);
    set(h->delay, {S("4n")}); // 500 ms in ticks, compared across domains
    EXPECT_EQ(time_getticks(h->delay), 480);

    // A minimum written in bars.beats.units leaves the value's own record.
    set(h->delay, {S("2.1.0")});
    // The value is kept as its bars field before the minimum is parsed. The minimum 0.1.10 has 0
    // bars, so if it were parsed into the value's own record this field would turn to 0 and the
    // check after it would fail.
    const qlong bars = rec(h->delay)->bbu[0];
    std::vector<atom> bbu = {S("0.1.10")};
    object_attr_setvalueof(h->delay, gensym("positiveminimum"), 1, bbu.data());
    EXPECT_EQ(rec(h->delay)->bbu[0], bars);
    EXPECT_TRUE(rec(h->delay)->flags & TIME_FLAGS_BBUSOURCE);

    std::vector<atom> zero = {F(0), S("ms")};
    object_attr_setvalueof(h->delay, gensym("positiveminimum"), 2, zero.data());
    EXPECT_EQ(rec(h->delay)->positivemin, nullptr) << "a minimum of 0 removes it";

    Host *plain = host(0);
    EXPECT_NE(object_attr_setvalueof(plain->delay, gensym("positiveminimum"), 2, ten.data()),
              QERR_NONE)
        << "only with 0x4000";
}

TEST_F(TimeObjectTest, QuantizingMovesADelayOntoTheGrid) {
    Host *h = host(TIME_FLAGS_TICKSONLY);
    object *grid = time_new(&h->ob, gensym("grid"), nullptr, TIME_FLAGS_TICKSONLY);
    // Handing the grid to the host lets host_free release it. It was made without a task because
    // only its value is read.
    h->grid = grid;
    const struct {
        double delay, quantum, position, expected;
    } cases[] = {
        {100, 480, 0, 480},   // shorter than the grid: up
        {500, 480, 0, 480},   // just past a line: down
        {750, 480, 0, 960},   // past the half: up
        {100, 0, 0, 100},     // no grid
        {100, 480, 400, 560}, // from the position: to the next line
    };
    for (const auto &c : cases) {
        // The tick fields are written directly, so each row sets an exact delay and quantum
        // without going through parsing or a unit, including a quantum of 0.
        rec(h->delay)->ticks = c.delay;
        rec(grid)->ticks = c.quantum;
        // The result is a delay counted from this position, not a position. In the last row 400 +
        // 100 is 500, the next grid line after it is 960, and 960 - 400 gives 560.
        itm_seek(t, itm_getticks(t), c.position);
        EXPECT_DOUBLE_EQ(time_calcquantize(h->delay, t, grid), c.expected)
            << c.delay << " on " << c.quantum << " at " << c.position;
    }
}

TEST_F(TimeObjectTest, FixedUnitsRunOnTheClockOrTheSetclockTheyFollow) {
    Host *h = host(TIME_FLAGS_USECLOCK);
    set(h->delay, {F(30), S("ms")});
    time_schedule(h->delay, nullptr);
    poll_at(t0 + 29);
    EXPECT_EQ(h->runs, 0);
    poll_at(t0 + 30);
    EXPECT_EQ(h->runs, 1);
    EXPECT_EQ(h->lastowner, h) << "without 0x20 the clock calls the task with the owner";

    time_now(h->delay, nullptr);
    poll_at(t0 + 31);
    EXPECT_EQ(h->runs, 2);

    // Moving to a set-clock carries the remaining time over.
    setclock_initclass();
    time_schedule(h->delay, nullptr);
    poll_at(t0 + 41);
    // Measured from the clock instead of written as a constant. The 30 ms schedule was made around
    // 31 and time then moved to 41, so about 20 ms remain. It must exceed 1 because left - 1 is
    // sent to the set-clock below.
    const double left = rec(h->delay)->clock->time - logical_now();
    ASSERT_GT(left, 1);
    symbol *sc = gensym(fresh("sc").c_str());
    std::vector<atom> args = {S(sc->name), S("add"), F(1)};
    object *s =
        static_cast<object *>(object_new_typed(gensym("box"), gensym("setclock"), 3, args.data()));
    ASSERT_NE(s, nullptr);
    time_setclock(h->delay, sc);
    EXPECT_DOUBLE_EQ(rec(h->delay)->clock->time, left) << "set-clock time 0 + what was left";
    poll_at(t0 + 1000);
    EXPECT_EQ(h->runs, 2) << "scheduler time no longer moves it";
    // In "add" mode each float is added to the set-clock's time. With 20 left, 19 stops one short
    // of the clock and the following 1 reaches it, so the run comes on the second message.
    typedmess(s, gensym("float"), 1, std::vector<atom>{F(left - 1)}.data());
    EXPECT_EQ(h->runs, 2);
    typedmess(s, gensym("float"), 1, std::vector<atom>{F(1)}.data());
    EXPECT_EQ(h->runs, 3);

    time_schedule(h->delay, nullptr); // against the set-clock again
    time_stop(h->delay);
    // 100 is well past the 30 the value asks for, so a clock still set on the set-clock would have
    // run here.
    typedmess(s, gensym("float"), 1, std::vector<atom>{F(100)}.data());
    EXPECT_EQ(h->runs, 3) << "stopped";
    freeobject(s);
}

TEST_F(TimeObjectTest, TickValuesRunOnTheOwnersTransport) {
    Host *h = host(TIME_FLAGS_USECLOCK | TIME_FLAGS_USEQUEUE);
    EXPECT_EQ(time_getitm(h->delay), t);
    set(h->delay, {S("4n")}); // 500 ms at 120 bpm
    rec(h->delay)->defer = 1;
    // Needed before a tick value can run at all, since clocks on a transport do not fire while it
    // is stopped.
    start();
    time_schedule(h->delay, nullptr);
    // Each step is 1 ms, so this ends one short of the 500 ms a quarter note takes, and the next
    // two steps cross it.
    run_steps(499);
    EXPECT_EQ(h->runs, 0);
    run_steps(2);
    EXPECT_EQ(h->runs, 1);
    EXPECT_EQ(h->lastdefer, 1) << "through time_tick with the defer byte";
    time_schedule(h->delay, nullptr);
    time_stop(h->delay);
    run_steps(600);
    EXPECT_EQ(h->runs, 1);
}

TEST_F(TimeObjectTest, ALimitedScheduleRunsOncePerInterval) {
    Host *h = host(TIME_FLAGS_USECLOCK | TIME_FLAGS_USEQUEUE);
    set(h->delay, {F(100), S("ms")});
    time_schedule_limit(h->delay, nullptr);
    EXPECT_EQ(h->runs, 1) << "at once";
    time_schedule_limit(h->delay, nullptr);
    EXPECT_EQ(h->runs, 1);
    EXPECT_EQ(rec(h->delay)->pending, 1);
    time_schedule_limit(h->delay, nullptr); // ignored while pending
    poll_at(t0 + 99);
    EXPECT_EQ(h->runs, 1);
    poll_at(t0 + 100);
    EXPECT_EQ(h->runs, 2) << "once more when the interval has passed";
    EXPECT_EQ(rec(h->delay)->pending, 0);
    // Time moves far past the interval to show that the waiting request was used up by a single
    // run.
    poll_at(t0 + 400);
    EXPECT_EQ(h->runs, 2);

    time_schedule_limit(h->delay, nullptr);
    time_schedule_limit(h->delay, nullptr);
    // The wait must exist before the notification is sent, otherwise finding it cleared afterwards
    // would prove nothing.
    EXPECT_EQ(rec(h->delay)->pending, 1);
    object_notify(itm_getglobal(), gensym("schedresumed"), nullptr);
    EXPECT_EQ(rec(h->delay)->pending, 0) << "a resumed scheduler clears the wait";
}

TEST_F(TimeObjectTest, AskingTheOwnerFirstCanHoldAPermanentSchedule) {
    Host *h = host(TIME_FLAGS_USECLOCK | TIME_FLAGS_PERMANENT | TIME_FLAGS_LOCATION |
                   TIME_FLAGS_CHECKSCHEDULE | TIME_FLAGS_TICKSONLY);
    // TIME_FLAGS_CHECKSCHEDULE makes the time object ask its owner through host_canschedule. The
    // test never calls time_schedule: with TIME_FLAGS_PERMANENT, setting a value is itself what
    // installs the clock, so the answer must be in place first.
    h->canschedule = 0;
    set(h->delay, {L(960), S("ticks")});
    EXPECT_EQ(rec(h->delay)->tclock->transport, nullptr) << "the owner said no";
    h->canschedule = 1;
    set(h->delay, {L(960), S("ticks")});
    EXPECT_EQ(rec(h->delay)->tclock->transport, t);
    EXPECT_DOUBLE_EQ(rec(h->delay)->tclock->tick, 960) << "an absolute position";
}

TEST_F(TimeObjectTest, APermanentPositionInBarsFollowsANewTimeSignature) {
    // Not listening, so it hears nothing from its transport: the transport
    // itself updates the time objects of its permanent clocks.
    Host *h = host(TIME_FLAGS_USECLOCK | TIME_FLAGS_PERMANENT | TIME_FLAGS_LOCATION |
                   TIME_FLAGS_TICKSONLY);
    set(h->delay, {S("3.1.0")});
    // Locations count bars from 1, so bar 3 starts after two bars: 2 * 1920 ticks in 4/4. The
    // value keeps its bars, beats and units, and after the change to 3/4 the same text gives 2 *
    // 1440 = 2880.
    EXPECT_DOUBLE_EQ(rec(h->delay)->tclock->tick, 3840) << "bar 3 of 4/4";
    itm_settimesignature(t, 3, 4);
    EXPECT_EQ(time_getticks(h->delay), 2880);
    EXPECT_DOUBLE_EQ(rec(h->delay)->tclock->tick, 2880) << "bar 3 of 3/4, rescheduled";
}

TEST_F(TimeObjectTest, TheTransportAttributeMovesEveryTimeObject) {
    // Built by hand because host() would create the time object at once, and the attribute has to
    // be read and set first while there is none.
    auto *h = static_cast<Host *>(object_alloc(host_class(TIME_FLAGS_TRANSPORT)));
    hosts.push_back(h);
    EXPECT_EQ(object_attr_getsym(h, gensym("transport")), gensym("nothing")) << "no interface";
    object_attr_setsym(h, gensym("transport"), name_);
    h->delay =
        time_new(&h->ob, gensym("delay"), host_task, TIME_FLAGS_USECLOCK | TIME_FLAGS_TICKSONLY);
    EXPECT_EQ(time_getitm(h->delay), t) << "set before any time object, kept for it";
    EXPECT_EQ(object_attr_getsym(h, gensym("transport")), name_);

    set(h->delay, {L(480), S("ticks")});
    // Installs the tick clock on t, so that changing transport has something to take off. The
    // reference count is read after this and compared only as a difference.
    time_schedule(h->delay, nullptr);
    const qlong refs = t->refcount;
    object_attr_setsym(h, gensym("transport"), gensym("internal"));
    EXPECT_EQ(time_getitm(h->delay), itm_getglobal());
    EXPECT_EQ(h->reschedules, 1);
    EXPECT_EQ(rec(h->delay)->tclock->transport, nullptr) << "unset from the old transport";
    EXPECT_EQ(t->refcount, refs - 1);
    object_attr_setsym(h, gensym("transport"), gensym("internal"));
    EXPECT_EQ(h->reschedules, 1) << "the same transport again moves nothing";
}

TEST_F(TimeObjectTest, AListenedAttributeFollowsTheTempoAndTheTimeSignature) {
    Host *h = host(TIME_FLAGS_TICKSONLY);
    set(h->delay, {S("4n")});
    time_listen(h->delay, gensym("delayms"), 0);
    // 480 ticks last 500 ms at 120 bpm and 1000 ms at 60. The ticks stay as they are, so a tempo
    // change shows up only in the milliseconds written to the attribute.
    EXPECT_DOUBLE_EQ(h->delayms, 500);
    object_attr_setfloat(t, gensym("tempo"), 60);
    EXPECT_DOUBLE_EQ(h->delayms, 1000);

    Host *bars = host(TIME_FLAGS_TICKSONLY);
    set(bars->delay, {S("1.0.0")});
    time_listen(bars->delay, gensym("delayms"), 0); // it hears its own transport
    EXPECT_EQ(time_getticks(bars->delay), 1920) << "a bar of 4/4";
    itm_settimesignature(t, 3, 4);
    EXPECT_EQ(time_getticks(bars->delay), 1440) << "a bar of 3/4";
}

TEST_F(TimeObjectTest, PhaseAndTheAttributesAFixedUnitDisables) {
    Host *h = host(TIME_FLAGS_TICKSONLY);
    set(h->delay, {L(480), S("ticks")});
    itm_seek(t, 0, 600);
    double phase = -1, slope = -1, ticks = -1;
    time_getphase(h->delay, &phase, &slope, &ticks);
    EXPECT_DOUBLE_EQ(ticks, 600);
    // 600 ticks lie 120 past the first multiple of 480, and 120 / 480 is 0.25.
    EXPECT_DOUBLE_EQ(phase, 0.25);
    EXPECT_EQ(slope, 0) << "stopped";
    time_enable_attributes(h->delay);
    EXPECT_EQ(object_attr_getdisabled(h, gensym("quantize")), 0);

    Host *f = host(0);
    set(f->delay, {F(10), S("ms")});
    // Reset because the call for h wrote both variables; a -1 left in ticks then shows that the
    // call for the fixed unit did not touch it.
    phase = -1;
    ticks = -1;
    time_getphase(f->delay, &phase, nullptr, &ticks);
    EXPECT_EQ(phase, 0);
    EXPECT_EQ(ticks, -1) << "nothing else written";
    time_enable_attributes(f->delay);
    EXPECT_EQ(object_attr_getdisabled(f, gensym("quantize")), 1);
}

TEST_F(TimeObjectTest, CompanionAttributesReachTheirTimeObject) {
    Host *h = host(TIME_FLAGS_LOOKAHEAD | TIME_FLAGS_USEQUEUE | TIME_FLAGS_EVENTLIST);
    object_attr_setfloat(h, gensym("lookahead"), 25);
    // The time object keeps lookahead as a negative offset, while the attribute's getter turns it
    // back, so the owner sees the 25 it set.
    EXPECT_DOUBLE_EQ(rec(h->delay)->lookahead, -25) << "stored negated";
    EXPECT_DOUBLE_EQ(object_attr_getfloat(h, gensym("lookahead")), 25);
    object_attr_setlong(h, gensym("defer"), 1);
    EXPECT_EQ(rec(h->delay)->defer, 1);
    EXPECT_EQ(object_attr_getsym(h, gensym("eventlist")), gensym("nothing"));
    object_attr_setsym(h, gensym("eventlist"), gensym("verse"));
    EXPECT_EQ(rec(h->delay)->eventlist, gensym("verse"));
}

} // namespace
} // namespace qor::test
