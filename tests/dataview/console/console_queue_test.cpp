// The console's row queue and its data object: rows from any thread, line
// ends, joining rows posted in pieces, names, kinds and the error count,
// overflow and resizing, the data object's messages, and posters freed
// before or after their rows were listed.
#include "console_support.h"

#include "core/objects/object_serial.h"
#include "support/post_capture.h"
#include "qor/dictionary.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace qor::test {
namespace {

using ConsoleQueue = ConsoleTest;

TEST_F(ConsoleQueue, LineEndsAreCutFromTheRowNotFromTheCallersText) {
    // A writable array, so that cutting the line ends in place would show in the last check.
    char text[] = "abc\r\n\r\n";
    object_poststring(nullptr, POST_KIND_POST, POST_FLAGS_FORMATTED, text);
    object_poststring(nullptr, POST_KIND_POST, POST_FLAGS_FORMATTED, "\r\n\n");
    // A literal cannot be written to: posting one must not try.
    object_poststring(nullptr, POST_KIND_POST, POST_FLAGS_FORMATTED, "literal\n");
    drain_console();
    EXPECT_EQ(console_texts(), (std::vector<std::string>{"abc", "", "literal"}));
    EXPECT_STREQ(text, "abc\r\n\r\n");
}

TEST_F(ConsoleQueue, PiecesAreJoinedIntoRows) {
    Poster *p = make_poster();
    Poster *q = make_poster();
    struct Post {
        object *ob;
        long flags;
        const char *text;
    };
    struct Case {
        const char *name;
        std::vector<Post> posts;
        std::vector<std::string> rows;
    };
    // In the case with two posters, p leaves "x" pending, q's flag 8 piece joins it and closes the
    // row as "x y", and "z" then starts its own. The same flag 8 from p itself adds nothing, so
    // "w" still joins "x".
    const std::vector<Case> cases = {
        {"partials end with a complete row",
         {{nullptr, 2, "a"}, {nullptr, 2, "b"}, {nullptr, 1, "c"}},
         {"a b c"}},
        {"an empty pending row takes no space", {{nullptr, 2, ""}, {nullptr, 1, "c"}}, {"c"}},
        {"flush lists the pending row, later pieces extend it",
         {{nullptr, 2, "a"}, {nullptr, 4, ""}, {nullptr, 2, "d"}},
         {"a d"}},
        {"flag 8 from another poster ends the pending row",
         {{&p->ob, 2, "x"}, {&q->ob, 8, "y"}, {&q->ob, 7, "z"}},
         {"x y", "z"}},
        {"flag 8 from the same poster is dropped",
         {{&p->ob, 2, "x"}, {&p->ob, 8, "y"}, {&p->ob, 1, "w"}},
         {"x w"}},
        {"every formatted line is a row of its own",
         {{nullptr, 7, "one"}, {nullptr, 7, "two"}},
         {"one", "two"}},
        {"a dictionary post is a formatted line", {{nullptr, 0x17, "k: v"}}, {"k: v"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One case ends on a flag 2 piece with nothing to close its row, so the clear must also
        // keep that open row from running into the next case.
        qorwindow_clear(console);
        for (const Post &post : c.posts)
            object_poststring(post.ob, POST_KIND_POST, post.flags, post.text);
        drain_console();
        EXPECT_EQ(console_texts(), c.rows);
    }
    object_free(p);
    object_free(q);
}

TEST_F(ConsoleQueue, RowsShowTheirPostersName) {
    Poster *named = make_poster();
    named->postname = gensym("shown as this");
    Poster *blank = make_poster("console_blankname");
    blank->postname = gensym("");
    // The container class's own name shows as "patcher" (its class is
    // the real one's; a stand-in answers with that name).
    Poster *container = make_poster("console_container");
    container->postname = gensym("jpatcher");
    object_poststring(named, POST_KIND_POST, 7, "one");
    object_poststring(blank, POST_KIND_POST, 7, "two");
    object_poststring(container, POST_KIND_POST, 7, "three");
    object_poststring(nullptr, POST_KIND_POST, 7, "four");
    drain_console();
    // The text belongs to the caller, hence the sysmem_freeptr. A row without a poster gets no
    // "name: " prefix, as the last line shows.
    char *text = qorwindow_gettext(console->state->rows.data(), 4);
    EXPECT_STREQ(text, "shown as this: one\nconsole_blankname: two\npatcher: three\nfour\n");
    sysmem_freeptr(text);

    // The handle starts empty and is grown by the message, so *all is read only after the call:
    // growing can move the block.
    handle all = sysmem_newhandle(0);
    object_method(console, gensym("getalltext"), all);
    EXPECT_STREQ(*all, "shown as this: one\nconsole_blankname: two\npatcher: three\nfour\n");
    sysmem_freehandle(all);
    object_free(named);
    object_free(blank);
    object_free(container);
}

TEST_F(ConsoleQueue, KindsAndTheErrorCount) {
    std::vector<std::pair<std::string, long>> heard;
    ConsoleListener *client = make_listener(&heard);
    qorwindow_attach(&client->ob);
    Poster *watched = make_poster();
    Poster *watch = make_poster();
    watch->info_object = &watched->ob;
    watch->info_value = 42;

    // Kind 4 is listed as kind 0 and leaves the error count alone, whereas kinds 1, 2 and 3 below
    // each add one.
    object_poststring(watch, 4, 7, "watchpoint");
    drain_console();
    ASSERT_EQ(console->state->rows.size(), 1u);
    Postrow *row = console->state->rows[0];
    EXPECT_EQ(row->kind, 0);
    EXPECT_EQ(row->value, 42);
    EXPECT_EQ(postrow_poster(row), &watched->ob);
    EXPECT_EQ(console->state->errors.load(), 0);
    EXPECT_EQ(heard.back(), std::make_pair(std::string("qorwindow_updated"), 1L));

    for (long kind : {1L, 2L, 3L})
        object_poststring(nullptr, kind, 7, "bad");
    drain_console();
    EXPECT_EQ(console->state->errors.load(), 3);
    // The argument tells what this drain brought: -1 when error rows were among them, 1 for the
    // watchpoint row and for "fine", even though errors were listed before the latter.
    EXPECT_EQ(heard.back(), std::make_pair(std::string("qorwindow_updated"), -1L));

    heard.clear();
    object_poststring(nullptr, 0, 7, "fine");
    drain_console();
    EXPECT_EQ(heard,
              (std::vector<std::pair<std::string, long>>{{"add", 0}, {"qorwindow_updated", 1}}));

    // The order of messages is part of the check: a drain sends "add" before "qorwindow_updated",
    // while a clear sends "qorwindow_updated" with 0 before "clear".
    heard.clear();
    qorwindow_clear(console);
    EXPECT_EQ(heard,
              (std::vector<std::pair<std::string, long>>{{"qorwindow_updated", 0}, {"clear", 0}}));
    qorwindow_detach(&client->ob);
    object_free(client);
    object_free(watch);
    object_free(watched);
}

TEST_F(ConsoleQueue, TheDataObjectAnswersByMessage) {
    Poster *p = make_poster("console_getdata");
    object_poststring(p, POST_KIND_WARNING, 7, "warned");
    drain_console();
    long size = -1;
    object_method(gensym("__qorwindow__")->thing, gensym("getsize"), &size);
    EXPECT_EQ(size, 1);

    Postrow *row = nullptr;
    // loop starts as a non-null marker, so the null found later shows that getdata wrote it.
    object *poster = nullptr, *loop = reinterpret_cast<object *>(1);
    const char *name = nullptr, *text = nullptr;
    long kind = -1;
    object_method(console, gensym("getdata"), reinterpret_cast<void *>(0L), &row, &poster, &loop,
                  &name, &text, &kind);
    EXPECT_EQ(poster, &p->ob);
    EXPECT_EQ(loop, nullptr);
    EXPECT_STREQ(name, "console_getdata");
    EXPECT_STREQ(text, "warned");
    EXPECT_EQ(kind, 2);

    // With one row listed, 1 is just past the end, 5 far past it and -1 before the start. The 7 in
    // row is a marker that is compared but not dereferenced.
    for (long index : {1L, 5L, -1L}) {
        SCOPED_TRACE(index);
        row = reinterpret_cast<Postrow *>(7);
        poster = &p->ob;
        object_method(console, gensym("getdata"), reinterpret_cast<void *>(index), &row, &poster,
                      &loop, &name, &text, &kind);
        EXPECT_EQ(poster, nullptr);
        EXPECT_EQ(row, reinterpret_cast<Postrow *>(7)) << "only the object is written";
    }

    // Clearing keeps the class table.
    object_method(console, gensym("clear"));
    object_method(console, gensym("getsize"), &size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(console->state->classes.count(gensym("console_getdata")), 1u);
    object_free(p);
}

TEST_F(ConsoleQueue, AFreedPosterKeepsItsRowsButNotItsObject) {
    Poster *before = make_poster("console_freed_before");
    Poster *after = make_poster("console_freed_after");
    object_poststring(before, POST_KIND_POST, 7, "freed before the drain");
    object_poststring(after, POST_KIND_POST, 7, "freed after the drain");
    // Read while the object still exists, because the stale row below needs the serial after the
    // poster is gone.
    const uint64_t serial = object_serial(before);
    // One poster goes while its row is still queued, the other once its row is listed; both rows
    // must keep the class name but answer null for the poster.
    object_free(before);
    drain_console();
    object_free(after);
    ASSERT_EQ(console->state->rows.size(), 2u);
    for (Postrow *row : console->state->rows)
        EXPECT_EQ(postrow_poster(row), nullptr);
    EXPECT_EQ(postrow_getname(console->state->rows[0]), gensym("console_freed_before"));
    EXPECT_EQ(postrow_getname(console->state->rows[1]), gensym("console_freed_after"));
    EXPECT_EQ(qorwindow_getlivereference(reinterpret_cast<object *>(after), 0), nullptr);

    // An object made at a freed poster's address is not taken for it.
    Poster *next = make_poster("console_freed_before");
    EXPECT_NE(object_serial(next), serial);
    // The allocator may or may not reuse the address, so the row is built by hand with the old
    // address and serial. If next does sit there, its different serial must rule it out; if not,
    // no live object is found.
    Postrow stale{};
    stale.reference = reinterpret_cast<object *>(before);
    stale.serial = serial;
    EXPECT_EQ(postrow_poster(&stale), nullptr);
    object_free(next);
}

TEST_F(ConsoleQueue, AFullQueueDropsRowsAndReportsOnceForItsPoster) {
    Poster *flood = make_poster("console_flood");
    PostCapture capture;
    const long capacity = qorwindow_getqueuesize();
    ASSERT_EQ(capacity, 10000);
    // Only capacity - 1 ordinary rows fit, here 9,999, so the two posted after them are the ones
    // lost.
    for (long i = 0; i < capacity - 1; ++i)
        object_poststring(flood, POST_KIND_POST, 7, "fits");
    EXPECT_EQ(qor::qorwindow_lostrows(console), 0);
    object_poststring(flood, POST_KIND_ERROR, 7, "lost");
    object_poststring(flood, POST_KIND_ERROR, 7, "lost too");
    EXPECT_EQ(qor::qorwindow_lostrows(console), 2);
    EXPECT_EQ(console->state->errors.load(), 0) << "lost rows count no error";
    drain_console();
    EXPECT_EQ(console_count("fits"), static_cast<size_t>(capacity - 1));
    EXPECT_EQ(console_count("lost") + console_count("lost too"), 0u);
    EXPECT_EQ(capture.count("Too many lines (more than 10000) were posted to the Qor Console at "
                            "once; output truncated."),
              1u);

    // After the report, a new overflow reports again.
    qorwindow_clear(console);
    // One row more than fits, so a single loss is enough for a new report. capture spans both
    // floods, which makes the total 2.
    for (long i = 0; i < capacity; ++i)
        object_poststring(flood, POST_KIND_POST, 7, "again");
    drain_console();
    EXPECT_EQ(capture.count("Too many lines (more than 10000)"), 2u);
    object_free(flood);
}

TEST_F(ConsoleQueue, QueueSizePreferencesRefuseSmallValuesAndResize) {
    EXPECT_EQ(qorwindow_setqueuesize(5000), -1);
    EXPECT_EQ(qorwindow_getqueuesize(), 10000);
    EXPECT_EQ(qorwindow_setdequeuesize(127), -1);
    EXPECT_EQ(qorwindow_getdequeuesize(), 128);

    // Rows waiting when the queue is resized are freed and counted lost.
    for (int i = 0; i < 5; ++i)
        object_poststring(nullptr, POST_KIND_POST, 7, "dropped by the resize");
    ASSERT_EQ(qorwindow_setqueuesize(20000), 0);
    EXPECT_EQ(console->state->queue->capacity(), 20000);
    EXPECT_EQ(qor::qorwindow_lostrows(console), 5);

    Poster *flood = make_poster("console_resized");
    PostCapture capture;
    // 20,000 rows against 19,999 usable places: one is lost, which triggers the report with the
    // new size in its text.
    for (long i = 0; i < 20000; ++i)
        object_poststring(flood, POST_KIND_POST, 7, "x");
    drain_console();
    EXPECT_TRUE(capture.contains("Too many lines (more than 20000)"));
    EXPECT_EQ(console_count("x"), 19999u);
    // Put back because the overflow test asserts a capacity of 10,000.
    ASSERT_EQ(qorwindow_setqueuesize(10000), 0);
    object_free(flood);
}

TEST_F(ConsoleQueue, TheDrainTakesChunksAndRearms) {
    for (int i = 0; i < 300; ++i)
        object_poststring(nullptr, POST_KIND_POST, 7, "row");
    // One pass takes at most the dequeue size: 128 of 300 rows, leaving 172. With the size raised
    // to 200 the next pass takes all 172, so a change applies from the following pass.
    qorwindow_qfn(console);
    EXPECT_EQ(console->state->rows.size(), 128u);
    EXPECT_EQ(console->state->queue->waiting(), 172);
    ASSERT_EQ(qorwindow_setdequeuesize(200), 0);
    qorwindow_qfn(console);
    EXPECT_EQ(console->state->rows.size(), 300u);
    ASSERT_EQ(qorwindow_setdequeuesize(128), 0);

    // While the tracer steps, redraw passes drain the queue.
    trace_enable(1);
    object_poststring(nullptr, POST_KIND_POST, 7, "traced");
    sysqelem_dequeue();
    trace_enable(0);
    EXPECT_EQ(console_texts().back(), "traced");
}

TEST_F(ConsoleQueue, EightThreadsPostWithoutLossAndInOrder) {
    // 8 x 1,000 rows stay below the 9,999 the queue can hold, so nothing may be lost even if the
    // main thread gets no chance to drain before the posters finish.
    constexpr int kThreads = 8, kRows = 1000;
    std::vector<Poster *> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.push_back(make_poster("console_thread"));
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &posters, &finished] {
            for (int i = 0; i < kRows; ++i) {
                std::string text = std::to_string(t) + " " + std::to_string(i);
                // text dies at the end of each turn while its row may still be queued, so the post
                // has to keep a copy.
                object_poststring(posters[static_cast<size_t>(t)], i % 2, 7, text.c_str());
            }
            ++finished;
        });
    // The main thread drains while they post.
    while (finished.load() < kThreads) {
        drain_console();
        std::this_thread::yield();
    }
    for (auto &thread : threads)
        thread.join();
    drain_console();
    ASSERT_EQ(console->state->rows.size(), size_t(kThreads) * kRows);
    // Rows of different threads may interleave freely, but within a thread the numbers must rise
    // by one from 0. next[t] holds the number expected from thread t.
    std::vector<int> next(kThreads, 0);
    for (Postrow *row : console->state->rows) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(row->text, "%d %d", &t, &i), 2);
        EXPECT_EQ(i, next[static_cast<size_t>(t)]++) << "thread " << t;
        EXPECT_EQ(postrow_poster(row), &posters[static_cast<size_t>(t)]->ob);
    }
    // Odd i posts with kind 1, which counts as an error: 500 per thread, 4,000 in all.
    EXPECT_EQ(console->state->errors.load(), kThreads * kRows / 2);
    EXPECT_EQ(qor::qorwindow_lostrows(console), 0);
    for (Poster *p : posters)
        object_free(p);
}

TEST_F(ConsoleQueue, DeletedRowsLeaveTheListAndTheClassCount) {
    Poster *p = make_poster("console_deleted");
    for (const char *text : {"one", "two", "three"})
        object_poststring(p, POST_KIND_POST, 7, text);
    drain_console();
    EXPECT_EQ(console->state->classes[gensym("console_deleted")], 3);
    std::vector<std::pair<std::string, long>> heard;
    ConsoleListener *client = make_listener(&heard);
    qorwindow_attach(&client->ob);
    // The first and last rows go, so the middle one has to survive and the class count falls from
    // 3 to 1 instead of the entry being dropped.
    qorwindow_delete(console, {console->state->rows[0], console->state->rows[2]});
    EXPECT_EQ(console_texts(), std::vector<std::string>{"two"});
    EXPECT_EQ(console->state->classes[gensym("console_deleted")], 1);
    EXPECT_EQ(heard.back().first, "clear");
    qorwindow_detach(&client->ob);
    object_free(client);
    object_free(p);
}

TEST(ConsoleDictionary, TheTextFormIndentsInnerDictionaries) {
    boot();
    dictionary *d = dictionary_new();
    atom two[2];
    atom_setlong(two, 1);
    atom_setlong(two + 1, 2);
    dictionary_appendatoms(d, gensym("a"), 2, two);
    dictionary *inner = dictionary_new();
    dictionary_appendsym(inner, gensym("c"), gensym("x"));
    dictionary_appenddictionary(d, gensym("b"), &inner->d_ob);
    char *text = nullptr;
    ASSERT_EQ(dictionary_stringify(d, &text), QERR_NONE);
    // Inner entries are indented by three spaces, "b: " keeps its trailing space, and no line end
    // follows the last entry.
    EXPECT_STREQ(text, "a: 1 2\nb: \n   c: x");
    sysmem_freeptr(text);

    dictionary *empty = dictionary_new();
    ASSERT_EQ(dictionary_stringify(empty, &text), QERR_NONE);
    EXPECT_STREQ(text, "");
    sysmem_freeptr(text);
    // text still holds the freed pointer here, so the null below shows that a failing call sets
    // the output too.
    EXPECT_EQ(dictionary_stringify(nullptr, &text), QERR_GENERIC);
    EXPECT_EQ(text, nullptr);
    object_free(empty);
    object_free(d);
}

} // namespace
} // namespace qor::test
