// Parallel tasks: worker counts, who runs which share, reuse of pool
// threads, the claim of a pool by one execution, priorities and the report.
#include "runtime/workers/parallel_pool.h"
#include "support/boot.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/sysparallel.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What each worker saw: how often it ran and on which thread.
struct Record {
    // One slot per possible worker id, so an id can index these arrays without a check. The counts
    // add up over repeated executions, while the thread slot keeps only the latest run.
    std::atomic<int> runs[SYSPARALLEL_MAX_WORKERS] = {};
    std::thread::id thread[SYSPARALLEL_MAX_WORKERS];
    // Guards the thread ids while workers write them. The tests read them without the lock, which
    // works because sysparallel_task_execute returns only after its workers have finished.
    std::mutex lock;
};

void record_run(sysparallel_worker *w) {
    auto *r = static_cast<Record *>(w->data);
    {
        const std::lock_guard<std::mutex> hold(r->lock);
        r->thread[w->id] = std::this_thread::get_id();
    }
    r->runs[w->id].fetch_add(1);
}

class SysparallelTask : public ::testing::Test {
protected:
    void SetUp() override { qor::test::boot(); }
    // What a count of zero or less turns into when a task is made: the processors this thread may
    // use, capped at the size of the worker array.
    static qlong expected_default() {
        return std::min<qlong>(sysparallel_processorcount(), SYSPARALLEL_MAX_WORKERS);
    }
};

// A request above the limit is cut to 64, and zero or a negative number means the default. The
// slots past the made count must be null, since the array has a fixed size. The last two checks
// cover missing arguments: no worker procedure gives no task, and no task gives no worker.
TEST_F(SysparallelTask, CountsBecomeWorkersWithIdsInOrder) {
    struct Case {
        qlong asked, made;
    };
    const Case cases[] = {{1, 1}, {5, 5}, {64, 64}, {100, 64}, {0, expected_default()},
                          {-3, expected_default()}};
    for (const Case &c : cases) {
        Record r;
        sysparallel_task *t = sysparallel_task_new(&r, record_run, c.asked);
        ASSERT_NE(t, nullptr) << c.asked;
        EXPECT_EQ(t->workercount, c.made) << c.asked;
        EXPECT_EQ(t->activecount, c.made) << c.asked;
        for (qlong i = 0; i < SYSPARALLEL_MAX_WORKERS; ++i) {
            if (i < c.made) {
                ASSERT_NE(t->workers[i], nullptr);
                EXPECT_EQ(t->workers[i]->id, i);
                EXPECT_EQ(t->workers[i]->task, t);
            } else {
                EXPECT_EQ(t->workers[i], nullptr) << c.asked << " slot " << i;
            }
        }
        sysparallel_task_free(t);
    }
    EXPECT_EQ(sysparallel_task_new(nullptr, nullptr, 4), nullptr);
    EXPECT_EQ(sysparallel_worker_new(nullptr, record_run, nullptr), nullptr);
}

// Pid 0 means the calling thread, so narrowing the mask changes what this thread's next count
// sees. A task made with count 0 follows the narrowed mask and gets one worker.
TEST_F(SysparallelTask, TheProcessorCountIsTheAffinityMasksNotTheMachines) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(sysparallel_processorcount(), CPU_COUNT(&all));
    int first = 0;
    // Ends without a bound because a running thread has at least one processor in its mask.
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(sysparallel_processorcount(), 1);
    Record r;
    sysparallel_task *t = sysparallel_task_new(&r, record_run, 0);
    EXPECT_EQ(t->workercount, 1);
    sysparallel_task_free(t);
    // Later tests run on this thread, and threads it starts inherit its mask, so the full one has
    // to come back. The checks after the narrowing are EXPECTs, so a failed one still reaches this
    // line.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

TEST_F(SysparallelTask, OneWorkerRunsOnTheCallerAndStartsNoThread) {
    Record r;
    sysparallel_task *t = sysparallel_task_new(&r, record_run, 1);
    // The counter covers the whole process and earlier tests may have raised it, so only the
    // difference across the execution means anything.
    const uint64_t before = qor::parallel_pool_threads_started();
    EXPECT_EQ(sysparallel_task_execute(t), 0);
    EXPECT_EQ(r.runs[0].load(), 1);
    EXPECT_EQ(r.thread[0], std::this_thread::get_id());
    EXPECT_EQ(qor::parallel_pool_threads_started(), before);
    sysparallel_task_free(t);
}

TEST_F(SysparallelTask, EveryWorkerRunsOnceTheLastOnTheCallerAndThreadsAreReused) {
    for (int priority : {SYSPARALLEL_PRIORITY_LOW, SYSPARALLEL_PRIORITY_MEDIUM,
                         SYSPARALLEL_PRIORITY_HIGH, SYSPARALLEL_PRIORITY_OWNPOOL}) {
        Record r;
        sysparallel_task *t = sysparallel_task_new(&r, record_run, 6);
        // Set before the first execution, because the priority decides whether the task gets a
        // pool of its own: LOW leaves ownpool null, the other three do not.
        t->priority = static_cast<char>(priority);
        ASSERT_EQ(sysparallel_task_execute(t), 0) << priority;
        // Read after the first execution, which may have to start threads. The 20 that follow must
        // get by with those, and together they make the 21 runs expected of each worker.
        const uint64_t after_first = qor::parallel_pool_threads_started();
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(sysparallel_task_execute(t), 0) << priority;
        EXPECT_EQ(qor::parallel_pool_threads_started(), after_first) << priority;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(r.runs[i].load(), 21) << priority << " worker " << i;
        // With six workers the last id is 5. The calling thread does that share itself, so only
        // five pool threads are needed.
        EXPECT_EQ(r.thread[5], std::this_thread::get_id());
        for (int i = 0; i < 5; ++i)
            EXPECT_NE(r.thread[i], std::this_thread::get_id()) << priority << " worker " << i;
        EXPECT_EQ(t->ownpool != nullptr, priority != SYSPARALLEL_PRIORITY_LOW) << priority;
        sysparallel_task_free(t);
    }
}

// A worker that holds its execution open until the test lets it go.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    // Both flags are read and written under the lock, and each change is announced through the
    // condition variable: entered tells the test that worker 0 is inside, open lets that worker
    // leave.
    bool entered = false;
    bool open = false;
};

// Only worker 0 blocks; the others return and drop the lock. One unfinished worker is enough to
// keep the execution, and so its pool, busy.
void wait_at_gate(sysparallel_worker *w) {
    auto *g = static_cast<Gate *>(w->data);
    std::unique_lock<std::mutex> hold(g->lock);
    if (w->id != 0)
        return;
    g->entered = true;
    g->changed.notify_all();
    // The wait releases the lock while it sleeps, so the test can take it to set open. The
    // condition covers spurious wake-ups and a gate that is already open.
    g->changed.wait(hold, [g] { return g->open; });
}

// Neither task sets a priority, so both use the same pool. The first runs on a thread of its own
// because its execute call can't return while the gate is shut, and the test must see worker 0
// inside before it tries the second.
TEST_F(SysparallelTask, ASecondExecutionOnABusyPoolAnswersMinusOneAndRunsNothing) {
    Gate g;
    sysparallel_task *first = sysparallel_task_new(&g, wait_at_gate, 3);
    Record r;
    sysparallel_task *second = sysparallel_task_new(&r, record_run, 2);
    std::thread runner([&] { EXPECT_EQ(sysparallel_task_execute(first), 0); });
    {
        std::unique_lock<std::mutex> hold(g.lock);
        g.changed.wait(hold, [&] { return g.entered; });
    }
    EXPECT_EQ(sysparallel_task_execute(second), -1);
    // The refusal comes before any share is run, including the last one, which the caller would
    // have done itself.
    EXPECT_EQ(r.runs[0].load() + r.runs[1].load(), 0);
    {
        const std::lock_guard<std::mutex> hold(g.lock);
        g.open = true;
    }
    g.changed.notify_all();
    // The join proves that the first execution has returned and given up the pool. Without it the
    // second attempt could still meet a busy pool and answer -1.
    runner.join();
    EXPECT_EQ(sysparallel_task_execute(second), 0);
    EXPECT_EQ(r.runs[0].load() + r.runs[1].load(), 2);
    sysparallel_task_free(first);
    sysparallel_task_free(second);
}

// Two threads race for the shared pool: every execution either answers -1
// having run nothing or runs all of its workers, never a part of them.
TEST_F(SysparallelTask, RacingExecutionsRunAllOrNothing) {
    constexpr int rounds = 200;
    Record ra, rb;
    sysparallel_task *a = sysparallel_task_new(&ra, record_run, 4);
    sysparallel_task *b = sysparallel_task_new(&rb, record_run, 4);
    std::atomic<int> ok_a{0}, ok_b{0};
    std::thread other([&] {
        for (int i = 0; i < rounds; ++i)
            if (sysparallel_task_execute(b) == 0)
                ++ok_b;
    });
    for (int i = 0; i < rounds; ++i)
        if (sysparallel_task_execute(a) == 0)
            ++ok_a;
    // After the join the other thread's counters are final. Each worker's count must equal the
    // number of successful executions, so a single partial run would leave some worker's total out
    // of step.
    other.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ra.runs[i].load(), ok_a.load()) << i;
        EXPECT_EQ(rb.runs[i].load(), ok_b.load()) << i;
    }
    // Had every execution been refused, the comparisons above would hold as 0 == 0, so at least
    // one must have succeeded.
    EXPECT_GT(ok_a.load() + ok_b.load(), 0);
    sysparallel_task_free(a);
    sysparallel_task_free(b);
}

// Here a negative count means its absolute value, -5 giving 5, unlike at creation, where it means
// the default. The result is capped at the task's own 8 workers, and 0 picks the processor count
// under the same cap. Lowering the active count keeps the other workers but leaves them idle.
TEST_F(SysparallelTask, WorkerCountChoosesTheActiveShare) {
    struct Case {
        qlong n, active;
    };
    const qlong fallback = std::min<qlong>(sysparallel_processorcount(), 8);
    const Case cases[] = {{3, 3}, {-5, 5}, {100, 8}, {-100, 8}, {0, fallback}};
    Record r;
    sysparallel_task *t = sysparallel_task_new(&r, record_run, 8);
    for (const Case &c : cases) {
        EXPECT_EQ(sysparallel_task_workercount(t, c.n), 0);
        EXPECT_EQ(t->activecount, c.active) << c.n;
    }
    sysparallel_task_workercount(t, 3);
    ASSERT_EQ(sysparallel_task_execute(t), 0);
    EXPECT_EQ(r.runs[0] + r.runs[1] + r.runs[2], 3);
    EXPECT_EQ(r.runs[3] + r.runs[4], 0);
    sysparallel_task_free(t);
}

void read_cancel_and_data(sysparallel_worker *w) {
    // The flag is a plain field that another thread may set during a run, so it is read
    // atomically. Relaxed order is enough because no other data depends on it.
    if (__atomic_load_n(&w->task->cancelled, __ATOMIC_RELAXED))
        static_cast<std::atomic<int> *>(w->data)->fetch_add(1);
}

TEST_F(SysparallelTask, SettersReachEveryWorkerAndCancelIsSeenByThem) {
    Record r;
    sysparallel_task *t = sysparallel_task_new(&r, record_run, 4);
    std::atomic<int> saw_cancel{0};
    // Data and procedure must both change before the next execution: the new procedure casts data
    // to an atomic int, and would misread the Record given at creation.
    sysparallel_task_data(t, &saw_cancel);
    sysparallel_task_workerproc(t, read_cancel_and_data);
    // Cancelling only raises a flag for the workers to look at. It is set before the execution,
    // which neither clears it nor skips a worker, so all four see it.
    object_method(t, gensym("cancel"));
    // The result of execute comes back through object_method as a pointer, so success, 0, reads as
    // null.
    ASSERT_EQ(object_method(t, gensym("execute")), nullptr);
    EXPECT_EQ(saw_cancel.load(), 4);
    EXPECT_EQ(r.runs[0] + r.runs[1] + r.runs[2] + r.runs[3], 0);
    object_attr_setlong(t, gensym("priority"), SYSPARALLEL_PRIORITY_MEDIUM);
    EXPECT_EQ(t->priority, SYSPARALLEL_PRIORITY_MEDIUM);
    EXPECT_EQ(object_attr_getlong(t->workers[3], gensym("id")), 3);
    sysparallel_task_free(t);
}

TEST_F(SysparallelTask, BenchmarkingTimesTheRunAndReportsEachWorker) {
    Record r;
    sysparallel_task *t = sysparallel_task_new(&r, record_run, 3);
    t->benchmark = 1;
    ASSERT_EQ(sysparallel_task_execute(t), 0);
    // Equal times are accepted, since a short run can begin and end on the same clock reading.
    EXPECT_GE(t->endtime, t->begintime);
    // Starts after the execution, so that it holds what the report posts. With three workers the
    // ids end at 2, and a line for WORKER[3] would mean the report went past the active ones.
    qor::test::PostCapture capture;
    sysparallel_task_benchprint(t);
    const char *expected[] = {"SYSPARALLEL BENCH", "PROCESSOR COUNT: ", "WORKER COUNT: 3",
                              "TOTAL TASK TIME:  ", "WORKER[0] TIME:  ", "WORKER[2] TIME:  ",
                              "AVERAGE WORKER TIME: "};
    for (const char *line : expected)
        EXPECT_EQ(capture.count(line), 1u) << line;
    EXPECT_FALSE(capture.contains("WORKER[3]"));
    sysparallel_task_free(t);
}

TEST_F(SysparallelTask, HighPriorityTakesTheReadersPolicyWithoutComplaint) {
    // Must exist before the execution, since a complaint about thread scheduling would be posted
    // while the pool's threads are being set up or run.
    qor::test::PostCapture capture;
    Record r;
    sysparallel_task *t = sysparallel_task_new(&r, record_run, 3);
    t->priority = SYSPARALLEL_PRIORITY_HIGH;
    ASSERT_EQ(sysparallel_task_execute(t), 0);
    EXPECT_FALSE(capture.contains("time constraint failed"));
    EXPECT_EQ(r.runs[0] + r.runs[1] + r.runs[2], 3);
    sysparallel_task_free(t);
}

} // namespace
