// Background tasks: order and context of the work, cancel, join and purge
// one by one and per object, method requests with copied atoms, and the
// service's shut-down.
#include "core/classes/class_record.h"
#include "support/boot.h"

#include "qor/atom.h"
#include "qor/backgroundtask.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A journal of what ran, and gates that hold a task until opened.
struct Journal {
    // Guards all the fields below. The tests take it themselves when they copy events or reset the
    // gates.
    std::mutex lock;
    // One condition variable serves waits on events, entries, tickets and both gates, so each
    // change must wake all waiters. Waking one could pick a thread whose condition is still false
    // and leave the right one asleep.
    std::condition_variable changed;
    std::vector<std::string> events;
    // Counts entries by both kinds of gated task and never goes down when they leave, so a test
    // that holds the workers a second time must set it back to 0 first.
    int gates_entered = 0;
    int tickets = 0; // gated tasks that may go while the gate stays shut
    bool open = false;
    bool own_open = false; // the gate of own_gated_task alone

    void add(const std::string &e) {
        const std::lock_guard<std::mutex> hold(lock);
        events.push_back(e);
        changed.notify_all();
    }
    bool has(const std::string &e) {
        const std::lock_guard<std::mutex> hold(lock);
        return std::find(events.begin(), events.end(), e) != events.end();
    }
    void wait_for(const std::string &e) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return std::find(events.begin(), events.end(), e) != events.end(); });
    }
    void wait_entered(int n) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return gates_entered >= n; });
    }
    // A ticket is a count and not a signal, so it is not lost if it is given before a task has
    // reached the gate.
    void let_one_go() {
        const std::lock_guard<std::mutex> hold(lock);
        ++tickets;
        changed.notify_all();
    }
    // The gate stays open afterwards, so gated tasks that start later pass straight through. A
    // task in own_gated_task is not let go by this.
    void release() {
        const std::lock_guard<std::mutex> hold(lock);
        open = true;
        changed.notify_all();
    }
};

// Tasks and completions are plain functions and cannot capture the fixture, so they reach its
// journal through this pointer. It must be set while any of them may still run.
Journal *journal = nullptr;

// The argument names the request in the journal.
void gated_task(void *, void *arg, backgroundtask *) {
    std::unique_lock<std::mutex> hold(journal->lock);
    ++journal->gates_entered;
    journal->changed.notify_all();
    // Waiting gives up the lock, so other gated tasks can enter and be counted meanwhile. With one
    // ticket and four waiters, the first to wake takes the count to 0 and the others wait on.
    journal->changed.wait(hold, [] { return journal->open || journal->tickets > 0; });
    // A ticket is spent only while the gate is shut.
    if (!journal->open)
        --journal->tickets;
    // The lock is held here, so calling add() would lock the same mutex twice and hang. Nothing is
    // notified for this entry; tests wait for what the completion adds.
    journal->events.push_back(std::string("task ") + static_cast<const char *>(arg));
}

void own_gated_task(void *, void *arg, backgroundtask *) {
    std::unique_lock<std::mutex> hold(journal->lock);
    ++journal->gates_entered;
    journal->changed.notify_all();
    journal->changed.wait(hold, [] { return journal->own_open; });
    journal->events.push_back(std::string("task ") + static_cast<const char *>(arg));
}

void plain_task(void *, void *arg, backgroundtask *) {
    journal->add(std::string("task ") + static_cast<const char *>(arg));
}

void completion(void *, void *arg, backgroundtask *) {
    journal->add(std::string("done ") + static_cast<const char *>(arg));
}

class BackgroundTask : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        journal = &j;
    }
    // The gate opens first, since joining a task still held at it would never return. The joins
    // must come before the journal pointer is cleared and the fixture's members go away, as
    // workers use both. This also covers a test that left early on a failed assertion.
    void TearDown() override {
        j.release();
        for (backgroundtask *r : started)
            backgroundtask_join(r);
        journal = nullptr;
    }
    // The name doubles as the task's argument and is passed by pointer, so callers give string
    // literals, which outlive the request. The handle is kept in started for the joins at the end.
    backgroundtask *run(void *object, const char *name, backgroundtask_fn task) {
        backgroundtask *r = nullptr;
        // A fatal assertion needs a function returning void, so this one only records the failure.
        EXPECT_EQ(backgroundtask_execute(object, const_cast<char *>(name), task, completion, &r,
                                         nullptr),
                  0);
        started.push_back(r);
        return r;
    }
    // Holds all four workers, each in a gated task of its own object.
    void occupy_workers() {
        for (const char *name : {"g0", "g1", "g2", "g3"})
            run(&others, name, gated_task);
        // No gated task can leave while the gate is shut, so four entries mean four workers held
        // at once, and whatever is requested next stays queued. This relies on the count starting
        // at 0.
        j.wait_entered(4);
    }

    Journal j;
    // Only its address matters: it is the object for requests that a purge of another object must
    // leave alone.
    int others = 0;
    std::vector<backgroundtask *> started;
};

struct Seen {
    std::mutex lock;
    std::vector<std::thread::id> task_thread, completion_thread;
    std::vector<qlong> kind;
    std::vector<void *> object;
};

TEST_F(BackgroundTask, TaskThenCompletionOnTheSameWorkerInABackgroundContext) {
    // Static because the lambdas below must convert to plain function pointers and so cannot
    // capture. It outlives one run of the test, hence the clearing.
    static Seen seen;
    seen.task_thread.clear();
    seen.completion_thread.clear();
    seen.kind.clear();
    seen.object.clear();
    auto task = [](void *obj, void *, backgroundtask *) {
        const std::lock_guard<std::mutex> hold(seen.lock);
        seen.task_thread.push_back(std::this_thread::get_id());
        eventcontext *c = eventcontext_get();
        // With no context, -1 is recorded, so the check below fails instead of the worker reading
        // through null.
        seen.kind.push_back(c ? c->kind : -1);
        seen.object.push_back(c ? c->object : nullptr);
        (void)obj;
    };
    auto done = [](void *, void *, backgroundtask *) {
        const std::lock_guard<std::mutex> hold(seen.lock);
        seen.completion_thread.push_back(std::this_thread::get_id());
    };
    int obj = 0;
    backgroundtask *r = nullptr;
    ASSERT_EQ(backgroundtask_execute(&obj, nullptr, task, done, &r, nullptr), 0);
    ASSERT_NE(r, nullptr);
    backgroundtask_join(r); // -1 when it is done already
    const std::lock_guard<std::mutex> hold(seen.lock);
    ASSERT_EQ(seen.task_thread.size(), 1u);
    ASSERT_EQ(seen.completion_thread.size(), 1u);
    EXPECT_EQ(seen.task_thread[0], seen.completion_thread[0]);
    EXPECT_NE(seen.task_thread[0], std::this_thread::get_id());
    EXPECT_EQ(seen.kind[0], EVENTCONTEXT_BACKGROUND);
    EXPECT_EQ(seen.object[0], &obj);
    EXPECT_EQ(backgroundtask_execute(&obj, nullptr, nullptr, nullptr, &r, nullptr), -1);
    // The variable still held the first request's handle, so null shows that the refused call
    // clears it.
    EXPECT_EQ(r, nullptr);
}

TEST_F(BackgroundTask, RequestsRunInArrivalOrder) {
    // Three workers held: the fourth takes the rest one by one.
    for (const char *name : {"g0", "g1", "g2"})
        run(&others, name, gated_task);
    // With only one worker free, the order in which tasks run is the order in which they are
    // taken. Two free workers could write their entries the other way round.
    j.wait_entered(3);
    for (const char *n : {"a", "b", "c", "d", "e", "f"})
        run(&others, n, plain_task);
    // The single free worker handles "f" last, so all six task entries are in the journal by now.
    j.wait_for("done f");
    std::vector<std::string> order;
    {
        const std::lock_guard<std::mutex> hold(j.lock);
        // Completion entries are skipped, and the held tasks have written nothing yet. Dropping
        // five characters turns "task a" into "a".
        for (const std::string &e : j.events)
            if (e.rfind("task ", 0) == 0)
                order.push_back(e.substr(5));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
}

TEST_F(BackgroundTask, CancelFreesAQueuedRequestUnrunAndWaitsForARunningOne) {
    occupy_workers();
    backgroundtask *queued = run(&others, "q", plain_task);
    EXPECT_EQ(backgroundtask_cancel(queued), 0);
    // The cancel below blocks until the gate opens, so another thread has to open it. The pause
    // lets the cancel start waiting first; should the gate win, a finished request gives 1 as
    // well.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        j.release();
    });
    EXPECT_EQ(backgroundtask_cancel(started[0]), 1);
    EXPECT_TRUE(j.has("done g0")); // its completion ran before cancel returned
    opener.join();
    for (backgroundtask *r : started)
        backgroundtask_join(r);
    // Every other request has been joined, so an entry that is absent now can no longer appear.
    EXPECT_FALSE(j.has("task q"));
    EXPECT_FALSE(j.has("done q"));
    EXPECT_EQ(backgroundtask_join(queued), -1);
}

TEST_F(BackgroundTask, AFinishedRequestIsNeverTakenForALaterOne) {
    backgroundtask *first = run(&others, "first", plain_task);
    backgroundtask_join(first); // -1 when it is done already
    ASSERT_TRUE(j.has("done first"));
    occupy_workers();
    backgroundtask *later = run(&others, "later", plain_task);
    EXPECT_NE(later, first);
    // Neither waits for the later request nor removes it.
    EXPECT_EQ(backgroundtask_join(first), -1);
    // Cancel gives 0 only when it takes a request out of the queue, so a handle that has already
    // finished gives 1.
    EXPECT_EQ(backgroundtask_cancel(first), 1);
    j.release();
    backgroundtask_join(later);
    EXPECT_TRUE(j.has("task later"));
}

TEST_F(BackgroundTask, PurgeRemovesAnObjectsQueuedRequestsAndWaitsForItsRunningOne) {
    int mine = 0;
    for (const char *name : {"g0", "g1", "g2"})
        run(&others, name, gated_task);
    run(&mine, "running", own_gated_task);
    // The entry of "running" counts too. It waits at its own gate, so it can end while the other
    // three workers stay held.
    j.wait_entered(4);
    // When "running" ends, its worker takes "g3" and stays held, so the
    // requests behind it cannot start before the purge.
    run(&others, "g3", gated_task);
    run(&mine, "q1", plain_task);
    run(&others, "keep", plain_task);
    run(&mine, "q2", plain_task);
    // Only the separate gate is opened, because the purge waits for "running" while "q1" and "q2"
    // must still be queued.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::lock_guard<std::mutex> hold(j.lock);
        j.own_open = true;
        j.changed.notify_all();
    });
    backgroundtask_purge_object(&mine);
    EXPECT_TRUE(j.has("done running"));
    opener.join();
    j.release();
    for (backgroundtask *r : started)
        backgroundtask_join(r);
    EXPECT_FALSE(j.has("task q1"));
    EXPECT_FALSE(j.has("task q2"));
    EXPECT_TRUE(j.has("done keep"));
}

// A completion that purges its own object, as one that frees it would.
void purging_completion(void *object, void *arg, backgroundtask *) {
    // This runs on a worker as part of a request for the same object. If either call waited for
    // that request, it would wait for itself and the entry below would never be written.
    backgroundtask_purge_object(object);
    backgroundtask_join_object(object);
    journal->add(std::string("purged ") + static_cast<const char *>(arg));
}

TEST_F(BackgroundTask, PurgeAndJoinFromTheObjectsOwnCompletionSkipItsOwnRequest) {
    int mine = 0;
    occupy_workers();
    backgroundtask *self = nullptr;
    // Requested directly because run() would install the ordinary completion. The handle is
    // therefore not in started and is joined by hand below.
    ASSERT_EQ(backgroundtask_execute(&mine, const_cast<char *>("self"), plain_task,
                                     purging_completion, &self, nullptr),
              0);
    run(&mine, "later", plain_task);
    // One worker goes free and takes "self"; "later" waits in the queue
    // until self's completion purges it.
    j.let_one_go();
    j.wait_for("purged self");
    backgroundtask_join(self);
    j.release();
    for (backgroundtask *r : started)
        backgroundtask_join(r);
    EXPECT_FALSE(j.has("task later"));
}

struct Target {
    object ob;
    std::vector<std::string> *heard;
};

// Writes one line per message, the selector and then its integers: "work" with 1 and 2 becomes
// "work 1 2".
void *target_anything(Target *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; ++i)
        line += " " + std::to_string(atom_getlong(argv + i));
    x->heard->push_back(line);
    return nullptr;
}

TEST_F(BackgroundTask, MethodRequestsSendCopiesOfTheirAtomsThenTheCompletion) {
    // Static, so the class is made and registered once per process even if the test is repeated.
    static qorclass *c = [] {
        qorclass *k = class_new("bg_test_target", nullptr, nullptr, sizeof(Target), nullptr, 0, 0);
        class_addmethod(k, qor::as_method(target_anything), "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    std::vector<std::string> heard;
    auto *t = static_cast<Target *>(object_alloc(c));
    t->heard = &heard;
    // With all workers held, the request is still queued when its caller's atoms are changed
    // below.
    occupy_workers();
    atom args[2], done_args[1];
    atom_setlong(args, 1);
    atom_setlong(args + 1, 2);
    atom_setlong(done_args, 9);
    backgroundtask *r = nullptr;
    ASSERT_EQ(backgroundtask_execute_method(t, gensym("work"), 2, args, t, gensym("finished"), 1,
                                            done_args, &r, nullptr),
              0);
    atom_setlong(args, 100); // the request holds its own copy
    j.release();
    backgroundtask_join(r); // -1 if it is done already
    EXPECT_EQ(heard, (std::vector<std::string>{"work 1 2", "finished 9"}));

    // Purged by its target while queued: nothing is sent, the copies are freed.
    for (backgroundtask *s : started)
        backgroundtask_join(s);
    {
        // Safe to shut the gate only after the joins above. A count left at 4 would make the next
        // wait for held workers return at once.
        const std::lock_guard<std::mutex> hold(j.lock);
        j.open = false;
        j.gates_entered = 0;
    }
    occupy_workers();
    // A request with a completion message and no task is accepted, and the purge finds it by the
    // completion's target.
    ASSERT_EQ(backgroundtask_execute_method(nullptr, nullptr, 0, nullptr, t, gensym("finished"), 1,
                                            done_args, &r, nullptr),
              0);
    backgroundtask_purge_object(t);
    EXPECT_EQ(backgroundtask_join(r), -1);
    EXPECT_EQ(heard.size(), 2u);
    j.release();
    for (backgroundtask *s : started)
        backgroundtask_join(s);
    // Freed last, when no request can send to it any more.
    object_free(t);
}

using BackgroundTaskDeathTest = BackgroundTask;

TEST_F(BackgroundTaskDeathTest, AfterShutDownRequestsAreRefused) {
    // This style runs the test afresh in a new process instead of going on from a fork, which
    // would not carry the worker threads over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The shut-down happens in the child process, so later tests keep their workers. Exit code 2
    // means the first request was refused, 3 that the later one was accepted or "x" never ran.
    EXPECT_EXIT(
        {
            int obj = 0;
            backgroundtask *r = nullptr;
            if (backgroundtask_execute(&obj, const_cast<char *>("x"), plain_task, nullptr, &r,
                                       nullptr) != 0)
                std::exit(2);
            backgroundtask_join(r);
            backgroundtask_terminate();
            const bool refused = backgroundtask_execute(&obj, const_cast<char *>("y"), plain_task,
                                                        nullptr, &r, nullptr) == -1;
            std::exit(refused && j.has("task x") ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
