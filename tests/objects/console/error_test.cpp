/*
** tests/objects/console/error_test.cpp
** The "error" object as its box text makes it: it passes on the error
** lines others post, under the poster's name, only while it listens; it
** sends an "error" message it is given as it stands; a freed listener is
** never reached again. Lines posted on other threads reach it on the main
** thread, each thread's in its order, and never after a later line of the
** main thread.
*/
#include "objects/objects_entries.h"
#include "patcher/patcher_fixture.h"
#include "support/object_box.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/systhread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qor::test;

// What an "error" object sent, as text, and whether on the main thread.
struct ErrorRecorder {
    object ob;
    std::vector<std::string> *lines;
    bool off_main; // set when anything arrived on another thread
};

std::string atoms_text(symbol *s, qlong argc, atom *argv) {
    std::string text = s->name;
    for (qlong i = 0; i < argc; ++i) {
        char word[64];
        switch (atom_gettype(argv + i)) {
        case ATOM_LONG:
            std::snprintf(word, sizeof word, "%lld", static_cast<long long>(atom_getlong(argv + i)));
            break;
        case ATOM_FLOAT:
            std::snprintf(word, sizeof word, "%g", atom_getfloat(argv + i));
            break;
        default:
            std::snprintf(word, sizeof word, "%s", atom_getsym(argv + i)->name);
        }
        text += std::string(" ") + word;
    }
    return text;
}

void recorder_anything(ErrorRecorder *x, symbol *s, qlong argc, atom *argv) {
    if (!systhread_ismainthread())
        x->off_main = true;
    x->lines->push_back(atoms_text(s, argc, argv));
}

qorclass *recorder_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("error_test_recorder", nullptr, nullptr, sizeof(ErrorRecorder),
                                nullptr, 0);
        class_addmethod(k, M(recorder_anything), "anything", ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

// An object with no "postname": the console shows its class name.
qorclass *poster_class() {
    static qorclass *c = [] {
        return class_new("error_test_poster", nullptr, nullptr, sizeof(object), nullptr, 0);
    }();
    return c;
}

// The lines of one test's own posts: a console that overflows under a
// flood may add an error line of its own.
std::vector<std::string> starting_with(const std::vector<std::string> &lines,
                                       const std::string &prefix) {
    std::vector<std::string> out;
    for (const std::string &line : lines)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

class ErrorObject : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        error_initclass();
        print_initclass();
        p = patcher();
        ASSERT_NE(p, nullptr);
    }
    // The patchers go first: their boxes' outlets still lead to the recorders.
    void TearDown() override {
        PatcherTest::TearDown();
        for (object *x : loose)
            object_free(x);
    }

    // The "error" object of a box of that text, its outlet recorded into
    // lines by `recorder`.
    object *error_box(const char *text, std::vector<std::string> &lines) {
        object *box = make_object_box(p, text);
        object *x = box ? jbox_get_object(box) : nullptr;
        if (!x || object_classname(x) != gensym("error"))
            return nullptr;
        recorder = record(x, lines);
        return x;
    }
    ErrorRecorder *record(object *x, std::vector<std::string> &lines) {
        auto *r = static_cast<ErrorRecorder *>(object_alloc(recorder_class()));
        r->lines = &lines;
        loose.push_back(&r->ob);
        outlet_add(outlet_nth(x, 0), r);
        return r;
    }
    object *poster() {
        auto *x = static_cast<object *>(object_alloc(poster_class()));
        loose.push_back(x);
        return x;
    }
    static void send(object *x, const char *selector, double value) {
        atom a;
        if (value == static_cast<double>(static_cast<qlong>(value)))
            atom_setlong(&a, static_cast<qlong>(value));
        else
            atom_setfloat(&a, value);
        object_method_typed(x, gensym(selector), 1, &a, nullptr);
    }

    object *p = nullptr;
    ErrorRecorder *recorder = nullptr;
    std::vector<object *> loose;
    PostCapture capture; // keeps the posted lines off the test's output
};

TEST_F(ErrorObject, WhileListeningItSendsEachErrorUnderThePostersName) {
    std::vector<std::string> lines;
    object *x = error_box("error", lines);
    ASSERT_NE(x, nullptr);
    object *named = jbox_get_object(make_object_box(p, "print foo"));
    ASSERT_NE(named, nullptr);
    object *plain = poster();

    object_error(named, "before listening");
    send(x, "int", 1);
    object_error(named, "bad value 3 2.5");
    object_error(plain, "no such thing");
    error("nobody said %s", "this");
    object_post(named, "not an error");
    object_warn(named, "nor this");
    send(x, "int", 0);
    object_error(named, "after listening");
    EXPECT_EQ(lines, (std::vector<std::string>{"error foo: bad value 3 2.5",
                                                "error error_test_poster: no such thing",
                                                "error nobody said this"}));
}

TEST_F(ErrorObject, TheCreationArgumentAndFloatsTurnListeningOnAndOff) {
    struct Case {
        const char *box;
        std::vector<double> inputs; // "int" for whole numbers, else "float"
        bool listening;
    };
    const Case cases[] = {
        {"error", {}, false},
        {"error 1", {}, true},
        {"error 0", {}, false},
        {"error 7", {}, true},
        {"error 1", {0}, false},
        {"error", {1, 1}, true},       // joins once: one line, not two
        {"error", {1, 1, 0}, false},   // and one 0 is enough to leave
        {"error", {0.7}, false},       // truncated to 0
        {"error", {-1.5}, true},       // truncated to -1
        {"error 1", {0.25}, false},
    };
    for (const Case &c : cases) {
        std::vector<std::string> lines;
        object *x = error_box(c.box, lines);
        ASSERT_NE(x, nullptr) << c.box;
        for (double v : c.inputs)
            send(x, v == static_cast<qlong>(v) ? "int" : "float", v);
        error("ping");
        EXPECT_EQ(lines, c.listening ? std::vector<std::string>{"error ping"}
                                     : std::vector<std::string>{})
            << c.box << " after " << c.inputs.size() << " inputs";
        send(x, "int", 0);
    }
}

TEST_F(ErrorObject, AnErrorMessageItIsGivenGoesOutAsItStands) {
    std::vector<std::string> lines;
    object *x = error_box("error", lines);
    ASSERT_NE(x, nullptr);
    atom args[3];
    atom_setsym(args, gensym("mine:"));
    atom_setlong(args + 1, 42);
    atom_setfloat(args + 2, 0.5);
    object_method_typed(x, gensym("error"), 3, args, nullptr);
    object_method_typed(x, gensym("error"), 0, nullptr, nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"error mine: 42 0.5", "error"}));
}

TEST_F(ErrorObject, AFreedListenerIsNeverReachedAndTheOthersStillAre) {
    std::vector<std::string> kept_lines, freed_lines;
    object *kept = error_box("error 1", kept_lines);
    ASSERT_NE(kept, nullptr);
    atom on;
    atom_setlong(&on, 1);
    auto *freed = static_cast<object *>(object_new_typed(gensym("box"), gensym("error"), 1, &on));
    ASSERT_NE(freed, nullptr);
    record(freed, freed_lines);
    error("one");
    // A line waits for the main thread while its listener goes.
    std::thread([] { error("two"); }).join();
    object_free(freed);
    error("three");
    sched_dequeue();
    EXPECT_EQ(freed_lines, std::vector<std::string>{"error one"});
    EXPECT_EQ(kept_lines, (std::vector<std::string>{"error one", "error two", "error three"}));
}

TEST_F(ErrorObject, AssistanceTexts) {
    std::vector<std::string> lines;
    object *x = error_box("error", lines);
    ASSERT_NE(x, nullptr);
    char text[512] = {};
    object_method(x, gensym("assist"), nullptr, qlong(1), qlong(0), text);
    EXPECT_STREQ(text, " 1 Turns Error Listening On, 0 Turns It Off");
    object_method(x, gensym("assist"), nullptr, qlong(2), qlong(0), text);
    EXPECT_STREQ(text, " Error Message Output");
}

// Four threads post at once: every line arrives, on the main thread and
// only when it drains its queue, each thread's lines in the order posted.
TEST_F(ErrorObject, LinesFromWorkerThreadsReachItOnTheMainThreadInOrder) {
    std::vector<std::string> lines;
    ASSERT_NE(error_box("error 1", lines), nullptr);
    constexpr int kThreads = 4, kLines = 250;
    std::vector<object *> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.push_back(poster());
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([t, &posters] {
            for (int i = 0; i < kLines; ++i)
                object_error(posters[t], "worker %d line %d", t, i);
        });
    for (std::thread &w : workers)
        w.join();
    EXPECT_TRUE(lines.empty()) << "before the main thread's turn";
    sched_dequeue();

    EXPECT_FALSE(recorder->off_main);
    const std::vector<std::string> posted = starting_with(lines, "error error_test_poster: worker");
    ASSERT_EQ(posted.size(), size_t(kThreads * kLines));
    std::map<int, int> next;
    for (const std::string &line : posted) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "error error_test_poster: worker %d line %d", &t, &i), 2)
            << line;
        EXPECT_EQ(i, next[t]++) << "thread " << t;
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(next[t], kLines);
}

TEST_F(ErrorObject, AMainThreadErrorComesAfterTheLinesQueuedBeforeIt) {
    std::vector<std::string> lines;
    ASSERT_NE(error_box("error 1", lines), nullptr);
    std::thread([] {
        error("first");
        error("second");
    }).join();
    error("third");
    EXPECT_EQ(lines, (std::vector<std::string>{"error first", "error second", "error third"}));
    EXPECT_FALSE(recorder->off_main);
    sched_dequeue(); // nothing left for the queue element
    EXPECT_EQ(lines.size(), 3u);
}

TEST_F(ErrorObject, AFloodFromAnotherThreadIsCutAndTheCutReported) {
    std::vector<std::string> lines;
    ASSERT_NE(error_box("error 1", lines), nullptr);
    constexpr int kWaitingMax = 4096, kOver = 5;
    std::thread([] {
        for (int i = 0; i < kWaitingMax + kOver; ++i)
            error("flood %d", i);
    }).join();
    sched_dequeue();
    const std::vector<std::string> posted = starting_with(lines, "error flood ");
    ASSERT_EQ(posted.size(), size_t(kWaitingMax));
    EXPECT_EQ(posted.front(), "error flood 0");
    EXPECT_EQ(posted.back(), "error flood " + std::to_string(kWaitingMax - 1));
    EXPECT_EQ(capture.count("5 error lines posted from other threads did not reach the error "
                            "objects",
                            POST_KIND_WARNING),
              1u);
}

} // namespace
