// Asynchronous file I/O: synchronous and called-back requests in order on
// the I/O thread, lengths, requests without a file, the queue's limit and
// the shut-down that finishes what was queued.
#include "runtime/background/asyncfile_internal.h"
#include "support/boot.h"
#include "support/temp_folder.h"

#include "qor/asyncfile.h"
#include "qor/path.h"
#include "qor/sysfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Callbacks report here; `hold` keeps the I/O thread in a callback.
struct Reports {
    // Guards the fields below, which the I/O thread writes in report() while the test thread waits
    // on them.
    std::mutex lock;
    std::condition_variable changed;
    int calls = 0;
    std::vector<qlong> results;
    std::thread::id thread;
    bool hold = false;
    bool held = false;
};

// A callback gets only its request, so report() reaches the running test's record through this
// pointer. It is null between tests, so a test must wait for its callbacks before it ends.
Reports *reports = nullptr;

void report(asyncfile_params *p) {
    std::unique_lock<std::mutex> lk(reports->lock);
    ++reports->calls;
    reports->results.push_back(p->result);
    reports->thread = std::this_thread::get_id();
    // The waiter cannot go on until the lock is released, at the end or inside the wait below, so
    // it sees `held` already set although the notice comes first.
    reports->changed.notify_all();
    if (p->userdata) { // the request that holds the thread
        reports->held = true;
        // Waiting gives up the lock, which lets the test clear `hold`; the I/O thread stays in
        // this callback until then.
        reports->changed.wait(lk, [] { return !reports->hold; });
    }
}

class AsyncFile : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        reports = &r;
        // A fatal failure here keeps the test body from running without a valid path.
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &path, nullptr), 0);
    }
    void TearDown() override { reports = nullptr; }

    // Returns null if creation fails, since the EXPECT does not stop the test; callers that depend
    // on the file check it.
    asyncfile *create(const char *name) {
        asyncfile *f = nullptr;
        EXPECT_EQ(asyncfile_create(name, path, 3, 0x54455854 /* TEXT */, &f, 7), 0);
        return f;
    }
    // Counts calls since the start of the test, so reports that came earlier are not missed. There
    // is no time limit: a callback that never comes hangs the test.
    void wait_calls(int n) {
        std::unique_lock<std::mutex> lk(r.lock);
        r.changed.wait(lk, [&] { return r.calls >= n; });
    }

    qor::test::TempFolder temp{"qor_asyncfile"};
    int16_t path = 0;
    Reports r;
};

TEST_F(AsyncFile, SynchronousRequestsReturnWithTheWorkDone) {
    asyncfile *f = create("sync.txt");
    ASSERT_NE(f, nullptr);
    char text[] = "hello world";
    asyncfile_params p{};
    p.file = f;
    p.flags = ASYNCFILE_SYNCHRONOUS;
    p.buffer = text;
    p.count = 11;
    ASSERT_EQ(asyncfile_write(&p), 0);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.transferred, 11);
    qlong length = 0;
    EXPECT_EQ(asyncfile_geteof(f, &length), 0);
    EXPECT_EQ(length, 11);

    // Zero-filled, so the five bytes read from position 6 of "hello world" end as the string
    // "world".
    char got[8] = {};
    asyncfile_params_default(&p);
    p.file = f;
    p.flags = ASYNCFILE_SYNCHRONOUS;
    p.buffer = got;
    p.count = 5;
    p.position = 6;
    ASSERT_EQ(asyncfile_read(&p), 0);
    EXPECT_EQ(p.kind, ASYNCFILE_READ);
    EXPECT_STREQ(got, "world");
    EXPECT_EQ(p.count, 5);

    EXPECT_EQ(asyncfile_seteof(f, 5), 0);
    EXPECT_EQ(asyncfile_geteof(f, &length), 0);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(asyncfile_close(f), 0);
    EXPECT_EQ(temp.text("sync.txt"), "hello");
}

TEST_F(AsyncFile, CalledBackRequestsRunInOrderOnTheIoThread) {
    asyncfile *f = create("async.txt");
    ASSERT_NE(f, nullptr);
    char text[] = "abcdef";
    char got[7] = {};
    asyncfile_params *w = asyncfile_params_new();
    asyncfile_params *rd = asyncfile_params_new();
    w->file = rd->file = f;
    w->buffer = text;
    w->count = 6;
    w->callback = asyncfile_callback_new(report);
    rd->buffer = got;
    rd->count = 6;
    rd->callback = report;
    ASSERT_EQ(asyncfile_write(w), 0);
    ASSERT_EQ(asyncfile_read(rd), 0); // queued behind the write: sees its bytes
    // The records and both buffers must stay alive until the second callback; only then are they
    // compared and freed.
    wait_calls(2);
    EXPECT_STREQ(got, "abcdef");
    EXPECT_EQ(r.results, (std::vector<qlong>{0, 0}));
    EXPECT_NE(r.thread, std::this_thread::get_id());
    asyncfile_params_free(w);
    asyncfile_params_free(rd);
    asyncfile_close(f);
}

TEST_F(AsyncFile, RequestsWithoutAnOpenFileCompleteWithMinusOne) {
    asyncfile_params p{};
    p.callback = report;
    p.flags = ASYNCFILE_SYNCHRONOUS;
    // The return value says only that the request was taken; its failure arrives in `result`, and
    // the callback still runs.
    ASSERT_EQ(asyncfile_read(&p), 0); // no file
    EXPECT_EQ(p.result, -1);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(asyncfile_read(nullptr), -1);
    qlong length = 99;
    EXPECT_EQ(asyncfile_geteof(nullptr, &length), -1);

    asyncfile *f = create("closed.txt");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(sysfile_close(f->fh), 0);
    // With the handle already closed, null marks the file as not open, so the write completes with
    // -1 and asyncfile_close() has no handle to close again.
    f->fh = nullptr;
    p.file = f;
    ASSERT_EQ(asyncfile_write(&p), 0);
    EXPECT_EQ(p.result, -1);
    EXPECT_EQ(asyncfile_close(f), 0); // only frees the record

    asyncfile *missing = nullptr;
    EXPECT_NE(asyncfile_create("absent.txt", path, 1, 0, &missing, 0), 0);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(AsyncFile, TheQueueHoldsAtMostItsSizeOfOutstandingRequests) {
    std::vector<asyncfile_params> ps(ASYNCFILE_QUEUE_SIZE + 1);
    for (asyncfile_params &p : ps)
        p.callback = report;
    // Set before the first request is queued, or its callback could run through without holding
    // the thread.
    r.hold = true;
    ps[0].userdata = &r;
    ASSERT_EQ(asyncfile_read(&ps[0]), 0);
    {
        std::unique_lock<std::mutex> lk(r.lock);
        r.changed.wait(lk, [&] { return r.held; });
    }
    // The held request still counts: the queue is full after 4,095 more.
    for (int i = 1; i < ASYNCFILE_QUEUE_SIZE; ++i)
        ASSERT_EQ(asyncfile_read(&ps[i]), 0) << i;
    // Request 0 is held and 1 to 4,095 are waiting, which makes 4,096 outstanding, so this one is
    // refused and never calls back.
    EXPECT_EQ(asyncfile_read(&ps[ASYNCFILE_QUEUE_SIZE]), -1);
    {
        const std::lock_guard<std::mutex> lk(r.lock);
        r.hold = false;
        r.changed.notify_all();
    }
    // The callbacks use `ps` and `r`, so all accepted requests must finish before the test
    // returns.
    wait_calls(ASYNCFILE_QUEUE_SIZE);
    EXPECT_EQ(r.calls, ASYNCFILE_QUEUE_SIZE);
}

// Written on the I/O thread and read by the test; it starts at 0 so that the expected -1 can only
// come from the callback.
std::atomic<qlong> nested_result{0};

// Runs on the I/O thread, which would have to finish this callback before serving the length
// request; the call returns -1 instead of waiting forever.
void wait_inside_callback(asyncfile_params *p) {
    qlong length = 0;
    nested_result = asyncfile_geteof(p->file, &length);
}

TEST_F(AsyncFile, ACallbackCannotWaitForARequestBehindItsOwn) {
    asyncfile *f = create("nested.txt");
    asyncfile_params p{};
    p.file = f;
    p.callback = wait_inside_callback;
    ASSERT_EQ(asyncfile_seteof(f, 3), 0);
    ASSERT_EQ(asyncfile_read(&p), 0);
    qlong length = 0;
    // This request queues behind the read, so its return also means that `p` and `nested_result`
    // are finished with.
    EXPECT_EQ(asyncfile_geteof(f, &length), 0); // done after the callback, in order
    EXPECT_EQ(length, 3);
    EXPECT_EQ(nested_result.load(), -1);
    asyncfile_close(f);
}

using AsyncFileDeathTest = AsyncFile;

TEST_F(AsyncFileDeathTest, ShutDownFinishesWhatWasQueuedThenRefuses) {
    // This style runs the test afresh in a new process, so the child has its own I/O thread to
    // shut down and the parent's keeps serving other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 2 if the write was not queued, 3 if a later check failed and 0 if the
    // callback ran before asyncfile_terminate() returned, a further write was refused and the file
    // holds "kept".
    EXPECT_EXIT(
        {
            asyncfile *f = create("last.txt");
            char text[] = "kept";
            asyncfile_params p{};
            p.file = f;
            p.buffer = text;
            p.count = 4;
            p.callback = report;
            if (asyncfile_write(&p) != 0)
                std::exit(2);
            asyncfile_terminate();
            const bool done = r.calls == 1 && p.result == 0;
            const bool refused = asyncfile_write(&p) == -1;
            asyncfile_close(f); // closed here, the thread being gone
            std::exit(done && refused && temp.text("last.txt") == "kept" ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
