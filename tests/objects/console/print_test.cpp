/*
** tests/objects/console/print_test.cpp
** The "print" object as its box text makes it: the console line each
** kind of message gives in each float precision, under its name; the
** time prefixes; the name the console shows; a named dictionary's
** contents; and lines posted from three other threads at the same time
** as the main thread's, each arriving whole.
*/
#include "objects/objects_entries.h"
#include "patcher/patcher_fixture.h"
#include "support/object_box.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qor::test;

class PrintObject : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        print_initclass();
        p = patcher();
        ASSERT_NE(p, nullptr);
    }

    // The object an object box of that text holds, when it is a "print".
    object *print(const char *text) {
        object *box = make_object_box(p, text);
        object *o = box ? jbox_get_object(box) : nullptr;
        return o && object_classname(o) == gensym("print") ? o : nullptr;
    }

    // The message as a person types it into a message box.
    static void send(object *x, const char *message) {
        qlong argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(atom_setparse(&argc, &argv, message), QERR_NONE);
        ASSERT_GT(argc, 0);
        object_method_typed(x, atom_getsym(argv), argc - 1, argv + 1, nullptr);
        sysmem_freeptr(argv);
    }

    // A line as the console copies it: the name its row shows, then the text.
    static std::string shown(const PostCapture::Line &line) {
        symbol *name = postrow_refname(line.owner);
        return name->name[0] ? std::string(name->name) + ": " + line.text : line.text;
    }

    std::vector<std::string> lines_of(object *x) const {
        std::vector<std::string> out;
        for (const PostCapture::Line &line : capture.lines())
            if (line.owner == x) {
                EXPECT_EQ(line.kind, POST_KIND_POST) << line.text;
                out.push_back(shown(line));
            }
        return out;
    }

    object *p = nullptr;
    PostCapture capture;
};

struct LineCase {
    const char *box;
    const char *message;
    const char *line;
};

TEST_F(PrintObject, EachMessageBecomesOneLineUnderItsName) {
    const LineCase cases[] = {
        {"print", "bang", "print: bang"},
        {"print", "int -42", "print: -42"},
        {"print", "float 2.5", "print: 2.500000"},
        {"print @floatprecision 1", "float 2.5", "print: 2.50"},
        {"print @floatprecision 2", "float 0.333333333333333", "print: 0.333333333333"},
        // Lists: decimals by precision with their trailing zeros cut, and
        // the point kept on a whole float.
        {"print", "list 1 2.5 abc", "print: 1 2.5 abc"},
        {"print", "list 3. 0.1234567", "print: 3. 0.123457"},
        {"print @floatprecision 1", "list 0.127 3.", "print: 0.13 3."},
        {"print @floatprecision 2", "list 0.1234567890123 3.", "print: 0.123456789012 3."},
        // Symbols go as they are, never quoted or escaped.
        {"print", "list \"two words\" x", "print: two words x"},
        {"print", "symbol hello", "print: symbol hello"},
        {"print", "set 1 two 3.5", "print: set 1 two 3.5"},
        {"print", "whatever", "print: whatever"},
        // A name of its own, of any kind, before the attribute arguments.
        {"print foo", "list 1 2.5 abc", "foo: 1 2.5 abc"},
        {"print foo @floatprecision 1", "float 1", "foo: 1.00"},
        {"print 7", "bang", "7: bang"},
        {"print @time 0", "int 3", "print: 3"},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " | " + c.message);
        object *x = print(c.box);
        ASSERT_NE(x, nullptr);
        send(x, c.message);
        EXPECT_EQ(lines_of(x), std::vector<std::string>{c.line});
    }
}

TEST_F(PrintObject, TheConsoleShowsTheNameButLeavesPrintToTheClassName) {
    const std::map<std::string, std::string> names = {
        {"print", ""}, {"print foo", "foo"}, {"print 7", "7"}, {"print @popup 0", ""}};
    for (const auto &[text, name] : names) {
        object *x = print(text.c_str());
        ASSERT_NE(x, nullptr) << text;
        symbol *answer = nullptr;
        object_method(x, gensym("postname"), &answer);
        ASSERT_NE(answer, nullptr) << text;
        EXPECT_EQ(std::string(answer->name), name) << text;
    }
}

struct TimeCase {
    const char *box;
    const char *first;  // at 100 ms
    const char *second; // at 112.5 ms
};

TEST_F(PrintObject, TimeAndTimeSinceThePreviousLineComeBeforeTheText) {
    scheduler *s = scheduler_new();
    ASSERT_NE(s, nullptr);
    // Its time stands still between polls, as a host's scheduler's does.
    scheduler_is_run_by_pluginterface(s);
    scheduler *before = scheduler_set(s);
    const TimeCase cases[] = {
        {"print @time 1", "print: 100.0 ms - bang", "print: 112.5 ms - bang"},
        {"print @deltatime 1", "print: 100.0 ms - bang", "print: 12.5 ms - bang"},
        {"print @time 1 @deltatime 1", "print: 100.0 ms 100.0 ms - bang",
         "print: 112.5 ms 12.5 ms - bang"},
    };
    for (const TimeCase &c : cases) {
        SCOPED_TRACE(c.box);
        object *x = print(c.box);
        ASSERT_NE(x, nullptr);
        scheduler_settime(s, 100);
        send(x, "bang");
        scheduler_settime(s, 112.5);
        send(x, "bang");
        EXPECT_EQ(lines_of(x), (std::vector<std::string>{c.first, c.second}));
    }
    scheduler_set(before);
    object_free(s);
}

TEST_F(PrintObject, ADictionaryByNameShowsItsContentsAfterItsName) {
    object *x = print("print");
    ASSERT_NE(x, nullptr);
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("count"), 3);
    symbol *name = gensym("print_test_shelf");
    ASSERT_EQ(dictobj_register(d, &name), d);

    send(x, "dictionary print_test_shelf");
    send(x, "dictionary print_test_nothing_here");
    const std::vector<std::string> lines = lines_of(x);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "print: dictionary print_test_shelf");
    EXPECT_NE(lines[1].find("count: 3"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "print: dictionary print_test_nothing_here");
    dictobj_unregister(d);
    object_free(d);
}

// Four threads post long lines into the same object at once, with the
// bubble on: every line arrives whole, none lost.
TEST_F(PrintObject, LinesFromOtherThreadsArriveWhole) {
    object *x = print("print worker @popup 1");
    ASSERT_NE(x, nullptr);
    constexpr int kLines = 200;
    const std::string tail = " alpha beta gamma delta epsilon zeta eta theta iota kappa lambda";
    auto run = [&](const std::string &who) {
        for (int i = 0; i < kLines; ++i)
            send(x, ("list " + who + " " + std::to_string(i) + tail).c_str());
    };
    const std::vector<std::string> posters = {"main", "one", "two", "three"};
    std::vector<std::thread> others;
    for (size_t t = 1; t < posters.size(); ++t)
        others.emplace_back(run, posters[t]);
    run(posters[0]);
    for (std::thread &other : others)
        other.join();
    sched_dequeue(); // the bubble's turn on the main thread, with no view to show it in

    std::map<std::string, int> seen;
    for (const std::string &line : lines_of(x))
        ++seen[line];
    ASSERT_EQ(seen.size(), posters.size() * kLines);
    for (const std::string &who : posters)
        for (int i = 0; i < kLines; ++i)
            EXPECT_EQ(seen["worker: " + who + " " + std::to_string(i) + tail], 1);
}

TEST_F(PrintObject, TypedIntoAnObjectBoxItIsMadeAndKeepsItsText) {
    for (const char *text : {"print", "print foo", "print foo @time 1"}) {
        object *box = make_object_box(p, text);
        ASSERT_NE(box, nullptr) << text;
        object *x = jbox_get_object(box);
        ASSERT_NE(x, nullptr) << text;
        EXPECT_EQ(object_classname(x), gensym("print")) << text;
        EXPECT_EQ(object_attr_getsym(box, gensym("text")), gensym(text));
    }
}

} // namespace
