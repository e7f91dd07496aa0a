// Spawned tasks: how the function's answer decides the next run, killing,
// the one call of the free function, and the withdrawal of a task whose
// owner is freed while it waits or while it runs. Main-queue passes and
// scheduler polls are driven by hand.
#include "qor/spawn.h"
#include "tests/runtime/runtime_fixture.h"
#include "qor/atom.h"

#include <vector>

namespace qor::test {
namespace {

struct Script {
    std::vector<qlong> answers; // one per run; the last repeats
    int runs = 0;
    int frees = 0;
    std::vector<qlong> seen_args;
    RuntimeTest::Owner *free_during_run = nullptr;
};

// The callbacks are plain functions that ignore their owner argument, so they reach the running
// test's script through this pointer. It is set for the span of one test.
Script *g_script = nullptr;

qlong scripted(void *, symbol *, qlong argc, atom *argv) {
    Script &s = *g_script;
    // -99 marks a run that was given no arguments, which no real argument here equals.
    s.seen_args.push_back(argc > 0 ? atom_getlong(argv) : -99);
    // The owner goes away while its task is still running, before the answer is returned. Clearing
    // the pointer keeps a later run from freeing it twice.
    if (s.free_during_run) {
        freeobject(&s.free_during_run->ob);
        s.free_during_run = nullptr;
    }
    size_t i = static_cast<size_t>(s.runs++);
    // Past the end the last answer repeats, so {0} asks for another run forever. The list must not
    // be empty, or size() - 1 would wrap around.
    return s.answers[i < s.answers.size() ? i : s.answers.size() - 1];
}

void counted_free(void *, symbol *, qlong, atom *) { ++g_script->frees; }

class SpawnTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        g_script = &script;
    }
    void TearDown() override {
        // The base class is torn down first, so a free function called during that still finds its
        // script.
        RuntimeTest::TearDown();
        g_script = nullptr;
    }
    void *spawn(void *owner, std::vector<qlong> answers, bool front = false) {
        script.answers = std::move(answers);
        // This atom is gone once spawn returns, while the runs come later, so they can see 42 only
        // from a copy.
        atom a;
        atom_setlong(&a, 42);
        return spawn_new(owner, scripted, counted_free, gensym("go"), 1, &a, front ? 1 : 0);
    }
    static void pass() { sched_dequeue(); }
    // Moves the test clock to ms after t0 and polls the scheduler; the tests follow it with a pass
    // before they look at the run count.
    void at(double ms) { poll_at(t0 + ms); }
    Script script;
};

TEST_F(SpawnTest, TheAnswerDecidesWhenItRunsAgain) {
    spawn(nullptr, {0, 10, -1});
    pass();
    EXPECT_EQ(script.runs, 1);
    pass(); // 0: the next pass
    EXPECT_EQ(script.runs, 2);
    pass(); // 10: not before 10 ms have passed
    at(9);
    pass();
    EXPECT_EQ(script.runs, 2);
    at(10);
    pass();
    EXPECT_EQ(script.runs, 3); // -1 ends it
    EXPECT_EQ(script.frees, 1);
    at(100);
    pass();
    EXPECT_EQ(script.runs, 3);
    EXPECT_EQ(script.frees, 1);
    EXPECT_EQ(script.seen_args, (std::vector<qlong>{42, 42, 42})) << "its own copy of the atoms";
}

TEST_F(SpawnTest, AFrontTaskRunsAheadOfWorkQueuedBeforeIt) {
    // The lambdas must convert to plain function pointers and so cannot capture; a static vector
    // is reachable without that, but has to be emptied first.
    static std::vector<int> order;
    order.clear();
    qelem *other = qelem_new(nullptr, [](void *) { order.push_back(0); });
    qelem_set(other);
    spawn_new(
        nullptr,
        [](void *, symbol *, qlong, atom *) -> qlong {
            order.push_back(1);
            return -1;
        },
        nullptr, nullptr, 0, nullptr, 1);
    pass();
    EXPECT_EQ(order, (std::vector<int>{1, 0}));
    qelem_free(other);
}

TEST_F(SpawnTest, AKilledTaskEndsAtItsNextRunWithoutItsFunction) {
    void *task = spawn(nullptr, {0});
    pass();
    EXPECT_EQ(script.runs, 1);
    // The answer 0 has already queued the next run. The pass below uses that turn to call the free
    // function in place of the task's own, and the pass after it must not free again.
    spawn_kill(task);
    pass();
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(script.frees, 1);
    pass();
    EXPECT_EQ(script.frees, 1);
}

TEST_F(SpawnTest, ATaskOfAFreedOwnerIsWithdrawnWhereverItWaits) {
    // No pass leaves the task before its first run; one pass leaves it queued again after 0, or on
    // the clock after 25.
    struct Case {
        const char *where;
        std::vector<qlong> answers;
        int passes_before_free;
    } cases[] = {
        {"queued for its first run", {0}, 0},
        {"queued for the next pass", {0}, 1},
        {"waiting on its clock", {25}, 1},
    };
    for (const Case &c : cases) {
        script = Script{};
        Owner *owner = new_owner();
        spawn(owner, c.answers);
        for (int i = 0; i < c.passes_before_free; ++i)
            pass();
        const int runs = script.runs;
        freeobject(&owner->ob);
        // Checked before any further pass: freeing the owner must call the free function at once,
        // not at the task's next turn.
        EXPECT_EQ(script.frees, 1) << c.where;
        at(1000);
        pass();
        pass();
        EXPECT_EQ(script.runs, runs) << c.where << ": nothing runs on the freed owner";
        EXPECT_EQ(script.frees, 1) << c.where;
        // The clock has moved on, so the next row counts its times from the present value.
        t0 = RuntimeWorld::now.load();
    }
}

TEST_F(SpawnTest, AnOwnerFreedByTheTaskItselfEndsIt) {
    Owner *owner = new_owner();
    // The function answers 0 after freeing its owner. That would normally queue another run, but
    // the loss of the owner takes precedence.
    script.free_during_run = owner;
    spawn(owner, {0});
    pass();
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(script.frees, 1);
    pass();
    EXPECT_EQ(script.runs, 1);
}

TEST_F(SpawnTest, AnOwnerThatIsNoObjectNeverRuns) {
    // Zeroed memory stands in for an owner that is not an object: the pass skips the function but
    // still calls the free function once.
    int not_an_object[8] = {};
    spawn(not_an_object, {0});
    pass();
    EXPECT_EQ(script.runs, 0);
    EXPECT_EQ(script.frees, 1);
}

} // namespace
} // namespace qor::test
