// The "setclock" box: its modes, the clocks filed against it, shadows of
// one name, its interval, its errors and what it reports. Scheduler polls
// are driven by hand.
#include "objects/objects_entries.h"
#include "core/classes/class_record.h"
#include "runtime/timing/setclock_record.h"
#include "tests/runtime/runtime_fixture.h"
#include "support/post_capture.h"
#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/setclock.h"

#include <string>
#include <vector>

namespace qor::test {
namespace {

// Receiver for a set-clock's outlet. It holds a pointer to the fixture's vector because the class
// is made once and shared, while the vector is new for each test.
struct Sink {
    object ob;
    std::vector<double> *heard;
};

void sink_float(Sink *x, double v) { x->heard->push_back(v); }

// Fixture for set-clocks under names of their own. Those made through make() are freed by TearDown
// unless drop() did so earlier, and the sinks listen() attaches go after them. Scheduler time
// moves by poll_at, counted from t0, so a test decides exactly when a tick is due.
class SetclockTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        setclock_initclass();
        // Symbols last as long as the process and a set-clock binds itself to its name's `thing`,
        // so a fresh name keeps one test's binding from reaching the next.
        static int serial = 0;
        name = gensym(("sc_test_" + std::to_string(++serial)).c_str());
    }
    void TearDown() override {
        // Newest first, since a later set-clock may refer to an earlier one as the primary it
        // shadows or as its master.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            freeobject(*it);
        for (object *k : sinks) // after the outlets that reach them
            freeobject(k);
        RuntimeTest::TearDown();
    }
    setclock *make(std::vector<atom> args) {
        auto *x = static_cast<setclock *>(object_new_typed(
            gensym("box"), gensym("setclock"), static_cast<qlong>(args.size()), args.data()));
        // A refused creation returns null and must not enter the list that TearDown frees.
        if (x)
            made.push_back(&x->s_ob);
        return x;
    }
    // Without a mode the name is the sole argument and `rate` is ignored; with one the arguments
    // are name, mode and rate.
    setclock *make(symbol *n, const char *mode = nullptr, double rate = 0) {
        std::vector<atom> args(1);
        atom_setsym(&args[0], n);
        if (mode) {
            args.resize(3);
            atom_setsym(&args[1], gensym(mode));
            atom_setfloat(&args[2], rate);
        }
        return make(args);
    }
    void drop(setclock *x) {
        // Taken off the list before it is freed, otherwise TearDown would free it again.
        std::erase(made, &x->s_ob);
        freeobject(&x->s_ob);
    }
    // Collects what the set-clock's outlet sends.
    void listen(setclock *x) {
        // The initialiser runs on the first call only, so the class is registered once however
        // many tests listen.
        static qorclass *c = [] {
            qorclass *k = class_new("sc_test_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
            class_addmethod(k, as_method(sink_float), "float", ATOM_FLOAT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        auto *s = static_cast<Sink *>(object_alloc(c));
        s->heard = &heard;
        // The outlet now points at the sink, so the sink must outlive it.
        outlet_add(static_cast<outlet *>(x->outlet), s);
        sinks.push_back(&s->ob);
    }
    static void send_float(setclock *x, double v) {
        atom a;
        atom_setfloat(&a, v);
        typedmess(&x->s_ob, gensym("float"), 1, &a);
    }
    static void send(setclock *x, const char *selector, std::vector<atom> args = {}) {
        typedmess(&x->s_ob, gensym(selector), static_cast<short>(args.size()), args.data());
    }
    // The clock's function counts its calls in the owner, which is where the tests read how often
    // it fired.
    qorclock *counting_clock(Owner *o) { return clock_new(o, count_call); }

    symbol *name = nullptr;
    std::vector<object *> made;
    std::vector<object *> sinks;
    std::vector<double> heard;
};

TEST_F(SetclockTest, PassModeFollowsItsValuesAndFiresClocksWhenTheyArrive) {
    setclock *s = make(name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mode, kSetclockPass);
    EXPECT_EQ(name->thing, &s->s_ob);
    listen(s);
    // The value itself sends nothing out; the one entry in `heard` comes from the "bang" after it.
    send_float(s, 100);
    send(s, "bang");
    EXPECT_EQ(heard, std::vector<double>{100});

    Owner *o = new_owner();
    qorclock *c = counting_clock(o);
    // Filed at the current time plus the delay: 100 + 50 = 150. The value 149 therefore leaves it
    // waiting, and 150, exactly on time, fires it.
    setclock_fdelay(s, c, 50);
    poll_at(t0 + 1000); // scheduler time means nothing to it
    EXPECT_EQ(o->calls, 0);
    send_float(s, 149);
    EXPECT_EQ(o->calls, 0);
    send_float(s, 150);
    EXPECT_EQ(o->calls, 1);
    EXPECT_EQ(setclock_gettime(s), 150);
    // The clock goes before the owner it was made for.
    clock_free(c);
    freeobject(&o->ob);
}

TEST_F(SetclockTest, ClocksFireInTimeOrderAndSeeTheirOwnTime) {
    setclock *s = make(name, "add", 1);
    // Static because the lambda has to convert to a plain function pointer and so can capture
    // nothing.
    static std::vector<double> seen;
    seen.clear();
    static setclock *current = nullptr;
    current = s;
    auto record = [](void *) { seen.push_back(setclock_fgettime(current)); };
    Owner *o = new_owner();
    qorclock *late = clock_new(o, record);
    qorclock *early = clock_new(o, record);
    // The later clock is filed first, so the order 10, 30 can come only from sorting by due time
    // and not from the order of filing.
    setclock_delay(s, late, 30);
    setclock_fdelay(s, early, 10);
    send_float(s, 50); // add: 0 + 50
    EXPECT_EQ(seen, (std::vector<double>{10, 30}));
    // During the step from 0 to 50 the time read 10 and then 30 inside the callbacks; once they
    // are done it stands at the new value.
    EXPECT_EQ(setclock_fgettime(s), 50);
    clock_free(late);
    clock_free(early);
    freeobject(&o->ob);
}

TEST_F(SetclockTest, ASecondOfANameShadowsTheFirstUntilItGoes) {
    setclock *first = make(name);
    setclock *second = make(name);
    // The name stays bound to the first; the second just keeps a pointer to it.
    EXPECT_EQ(second->shadow, first);
    EXPECT_EQ(name->thing, &first->s_ob);
    listen(second);
    send_float(second, 70); // moves the primary
    EXPECT_EQ(first->time, 70);
    send(second, "bang");
    EXPECT_EQ(heard, std::vector<double>{70});
    // With the primary gone the shadow takes over the name and stands alone, in pass mode.
    drop(first);
    EXPECT_EQ(name->thing, &second->s_ob);
    EXPECT_EQ(second->shadow, nullptr);
    EXPECT_EQ(second->mode, kSetclockPass);
    // No one is left to take the name over, so the binding must be cleared rather than left
    // pointing at a freed object.
    drop(second);
    EXPECT_EQ(name->thing, nullptr);
}

TEST_F(SetclockTest, TheIntervalStaysWithinItsBounds) {
    setclock *s = make(name);
    const struct {
        // Values below 0.001, zero and negatives among them, are raised to it, values above 50000
        // are lowered to that, and 7.5 is kept as given.
        double given, kept;
    } cases[] = {{0, 0.001}, {-3, 0.001}, {100000, 50000}, {7.5, 7.5}};
    for (auto c : cases) {
        atom a;
        atom_setfloat(&a, c.given);
        typedmess(&s->s_ob, gensym("ft1"), 1, &a);
        EXPECT_DOUBLE_EQ(s->interval, c.kept) << c.given;
    }
}

TEST_F(SetclockTest, BadArgumentsAndNamesInUseAreReported) {
    PostCapture cap;
    std::vector<atom> number(1);
    // The name has to be a symbol; with a number in its place no object is made.
    atom_setlong(&number[0], 3);
    EXPECT_EQ(make(number), nullptr);
    EXPECT_TRUE(cap.contains("setclock: bad arguments"));

    Owner *other = new_owner();
    // Something other than a set-clock holds the name. The new one is still made, but it neither
    // takes over the binding nor clears it when freed.
    name->thing = &other->ob;
    setclock *s = make(name);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(cap.contains(std::string(name->name) + " in use"));
    EXPECT_EQ(name->thing, &other->ob);
    drop(s);
    EXPECT_EQ(name->thing, &other->ob) << "freeing it leaves the other binding alone";
    // Bound by hand, so unbound by hand before the owner is freed; the name is then open for the
    // next set-clock.
    name->thing = nullptr;
    freeobject(&other->ob);

    setclock *odd = make(name, "sideways", 1);
    EXPECT_TRUE(cap.contains("setclock: no mode sideways"));
    // An unknown mode does not stop creation; the object exists with no mode.
    EXPECT_EQ(odd->mode, kSetclockNone);
    EXPECT_EQ(setclock_symtomode(&odd->s_ob, gensym("smpte")), kSetclockSmpte);

    // Given another name because `odd` still holds the first, and this one would otherwise become
    // its shadow.
    setclock *ext = make(gensym((std::string(name->name) + "_ext").c_str()), "ext", 1);
    std::vector<atom> arg(1);
    atom_setsym(&arg[0], gensym("sc_test_nowhere"));
    send(ext, "clock", arg);
    EXPECT_TRUE(cap.contains("sc_test_nowhere not a setclock"));
}

TEST_F(SetclockTest, MulModeAdvancesByTheIntervalOverTheRateOnEachTick) {
    setclock *s = make(name, "mul", 2);
    const double start = s->time;
    // Mul mode starts from the scheduler's logical time, not from 0 as add mode does.
    EXPECT_DOUBLE_EQ(start, logical_now());
    poll_at(t0 + 1); // the first tick, set at once
    // A tick adds the interval over the rate: 5 / 2 = 2.5. The next is due 5 ms after the first,
    // at t0 + 6.
    EXPECT_DOUBLE_EQ(s->time, start + 2.5);
    poll_at(t0 + 6);
    EXPECT_DOUBLE_EQ(s->time, start + 5.0);
    // The new step is 5 / 5 = 1. It already shows at t0 + 7, before a tick 5 ms after the last
    // would be due, so a new rate also sets the tick going at once.
    send_float(s, 5); // a new rate
    poll_at(t0 + 7);
    EXPECT_DOUBLE_EQ(s->time, start + 6.0);
}

TEST_F(SetclockTest, ExtModeReadsTheExternalTimeAndAMasterDrivesItsTick) {
    setclock *master = make(gensym((std::string(name->name) + "_m").c_str()), "add", 1);
    setclock *s = make(name, "ext", 1);
    EXPECT_EQ(setclock_fgettime(s), 0);
    std::vector<atom> arg(1);
    atom_setsym(&arg[0], master->name);
    send(s, "clock", arg);
    EXPECT_EQ(s->master, master);
    // clockSet is the list a clock is filed on. Being on the master's list means the tick advances
    // when the master's time does.
    EXPECT_EQ(s->tick->clockSet.load(), &master->list) << "ticking on the master";
    // Without a name it goes back to the scheduler rather than stopping.
    send(s, "clock");
    EXPECT_EQ(s->master, nullptr);
    // Back on the global scheduler's own list.
    EXPECT_EQ(s->tick->clockSet.load(), &scheduler_getglobal()->clocks);
}

TEST_F(SetclockTest, ExtModeMovesPendingClocksWhenItsSourceJumps) {
    setclock *s = make(name, "ext", 1);
    Owner *o = new_owner();
    qorclock *c = counting_clock(o);
    // Ext mode reads 0 here, so the clock is due at 600.
    setclock_fdelay(s, c, 600);
    std::vector<atom> small(1);
    atom_setfloat(&small[0], 100);
    send(s, "set", small); // 100 ms off the source: no jump
    EXPECT_EQ(s->time, 0);
    EXPECT_DOUBLE_EQ(c->time, 600);
    std::vector<atom> big(1);
    atom_setfloat(&big[0], 1000);
    // A jump shifts pending clocks by its size: 600 - 1,000 = -400, which lies before the source's
    // time of 0.
    send(s, "set", big); // 1,000 ms off: the clock moves with the source
    EXPECT_EQ(o->calls, 1) << "600 - 1,000 is already due at the source's 0";
    clock_free(c);
    freeobject(&o->ob);
}

TEST_F(SetclockTest, InterpModeGlidesTowardsTheLastValue) {
    setclock *s = make(name, "interp", 1);
    send_float(s, 100);
    poll_at(t0 + 100);
    Owner *o = new_owner();
    qorclock *c = counting_clock(o);
    // The send of 200 below first carries the time on to 99, past the point where this is due, so
    // the clock fires inside that call.
    setclock_fdelay(s, c, 50);
    send_float(s, 200); // jumps to 99 first: what was due by then runs
    EXPECT_EQ(o->calls, 1);
    EXPECT_DOUBLE_EQ(s->time, 100);
    // Due at 100 + 20 = 120, which is two ticks of 10 away.
    setclock_fdelay(s, c, 20);
    poll_at(t0 + 100); // 200 over the last 100 ms: 10 a tick of 5 ms
    EXPECT_DOUBLE_EQ(s->time, 110);
    // One ms short of the next tick, so the time still stands at 110 and the clock waits; at t0 +
    // 105 the time reaches 120 and it fires.
    poll_at(t0 + 104);
    EXPECT_EQ(o->calls, 1);
    poll_at(t0 + 105);
    EXPECT_DOUBLE_EQ(s->time, 120);
    EXPECT_EQ(o->calls, 2);
    std::vector<atom> back(1);
    atom_setfloat(&back[0], 7);
    // A reset with a value moves both the current time and the base that later times build on.
    send(s, "reset", back);
    EXPECT_EQ(s->time, 7);
    EXPECT_EQ(s->base, 7);
    clock_free(c);
    freeobject(&o->ob);
}

TEST_F(SetclockTest, NoSetclockMeansTheScheduler) {
    Owner *o = new_owner();
    qorclock *c = counting_clock(o);
    // A null set-clock reads the scheduler's logical time.
    EXPECT_DOUBLE_EQ(setclock_fgettime(nullptr), logical_now());
    // The argument is checked for being a set-clock before it is used as one. An ordinary object
    // falls back to the scheduler, so the clock fires at t0 + 20 and not at t0 + 19.
    setclock_fdelay(reinterpret_cast<setclock *>(o), c, 20); // not a set-clock either
    poll_at(t0 + 19);
    EXPECT_EQ(o->calls, 0);
    poll_at(t0 + 20);
    EXPECT_EQ(o->calls, 1);
    clock_free(c);
    freeobject(&o->ob);
}

TEST_F(SetclockTest, FreeingItLeavesItsClocksUnset) {
    setclock *s = make(name);
    Owner *o = new_owner();
    qorclock *c = counting_clock(o);
    setclock_fdelay(s, c, 5);
    EXPECT_EQ(clock_isset_nolock(c), 1);
    // The clock belongs to whoever made it and outlives the set-clock. It has to come off the
    // dying list, or the clock_free below would work on a list that is gone.
    drop(s);
    EXPECT_EQ(clock_isset_nolock(c), 0);
    clock_free(c);
    freeobject(&o->ob);
}

TEST_F(SetclockTest, ItDescribesItselfAndItsClocks) {
    setclock *s = make(name);
    char text[512];
    const struct {
        // `m` is 1 for an inlet and 2 for the outlet; `a` is the index, so the second inlet is the
        // one for the interval.
        qlong m, a;
        const char *expected;
    } cases[] = {{1, 0, " Time Values or Adjustments"},
                 {1, 1, " Time Update Interval"},
                 {2, 0, " Current Time of Clock (bang Message)"}};
    for (auto c : cases) {
        object_method(s, gensym("assist"), nullptr, c.m, c.a, text);
        EXPECT_STREQ(text, c.expected);
    }
    Owner *o = new_owner();
    qorclock *c = counting_clock(o);
    setclock_fdelay(s, c, 5);
    PostCapture cap;
    // Posts a heading with the current time and then the clocks filed. The clock shows 0 + 5 as
    // its time, and the text after "fun " is left unmatched.
    object_method(s, gensym("dblclick"));
    EXPECT_TRUE(cap.contains(std::string("setclock ") + name->name + " at 0.0000:"));
    EXPECT_TRUE(cap.contains(" 0 time 5.0000 fun "));
    EXPECT_TRUE(cap.contains("owner rt_test_owner"));
    clock_free(c);
    freeobject(&o->ob);
}

} // namespace
} // namespace qor::test
