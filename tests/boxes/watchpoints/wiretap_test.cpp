/*
** tests/boxes/watchpoints/wiretap_test.cpp
** Watchpoints on patch lines: their numbers and sorted list, what the
** monitor keeps of each kind of message and only while tracing, the
** history ring, printing, the line's side (adding, disabling, removing,
** plugging in again, saving and loading), the switches to and from the
** message debugger, and a sending thread beside the main thread's reads.
*/
#include "boxes/watchpoints/watchpoint_fixture.h"

#include "boxes/base/boxes_hooks.h"
#include "boxes/lines/patchline_connection.h"
#include "runtime/application/application_hooks.h"
#include "support/post_capture.h"

#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"

#include <thread>
#include <vector>

namespace {

using namespace qor::test;

// One row of the table: how to send a message and what the monitor must then hold. The atoms
// include the selector when the text shows one.
struct Message {
    const char *name;
    void (*send)(outlet *);
    const char *last; // the last message as text
    qlong atoms;      // atoms it adds to the history
};

const Message kMessages[] = {
    {"bang", [](outlet *o) { outlet_bang(o); }, "bang", 1},
    {"int", [](outlet *o) { outlet_int(o, 5); }, "5", 1},
    {"float", [](outlet *o) { outlet_float(o, 2.5); }, "2.5", 1},
    {"list of numbers",
     [](outlet *o) {
         atom a[3];
         atom_setlong(a, 1);
         atom_setfloat(a + 1, 2.5);
         atom_setsym(a + 2, gensym("x"));
         outlet_list(o, nullptr, 3, a);
     },
     "1 2.5 x", 3},
    {"list starting with a symbol",
     [](outlet *o) {
         // The word "list" is kept in front here, since "a 2" alone would read as the message a
         // with the argument 2. It counts as an atom, hence 3 for two sent.
         atom a[2];
         atom_setsym(a, gensym("a"));
         atom_setlong(a + 1, 2);
         outlet_list(o, nullptr, 2, a);
     },
     "list a 2", 3},
    {"anything",
     [](outlet *o) {
         atom a[2];
         atom_setlong(a, 1);
         atom_setlong(a + 1, 2);
         outlet_anything(o, gensym("foo"), 2, a);
     },
     "foo 1 2", 3},
    {"selector alone", [](outlet *o) { outlet_anything(o, gensym("stop"), 0, nullptr); }, "stop",
     1},
};

// The rows share one watchpoint, so the totals accumulate: the history length goes 1, 2, 3, 6, 9,
// 12, 13 while the count goes from 1 to 7. A new row needs its atoms right, or the rows after it
// fail too.
TEST_F(WatchpointTest, TheMonitorKeepsEachKindOfMessageWhileTracing) {
    object *t = tap();
    ASSERT_NE(t, nullptr);
    trace_enable(1);
    qlong count = 0, length = 0;
    for (const Message &m : kMessages) {
        SCOPED_TRACE(m.name);
        m.send(out);
        EXPECT_EQ(last(t), m.last);
        EXPECT_EQ(wiretap_getcount(t), ++count);
        length += m.atoms;
        EXPECT_EQ(wiretap_historylength(t), length);
        // The attribute answers a copy of the same atoms.
        qlong argc = 0;
        atom *argv = nullptr;
        // argc takes in the selector: "foo 1 2" answers 3 atoms though two were sent as arguments.
        // The caller frees the array.
        ASSERT_EQ(object_attr_getvalueof(t, gensym("lastmessage"), &argc, &argv), QERR_NONE);
        EXPECT_EQ(argc, m.atoms);
        sysmem_freeptr(argv);
    }
    EXPECT_EQ(to->taken.load(), count) << "the watched messages still arrive";
}

// Counting needs both tracing and the monitor flag. The first int lacks tracing, the second lacks
// the flag and the third has both, so the count ends at 1 while the sink has taken 3.
TEST_F(WatchpointTest, NothingIsCountedWhileTracingIsOffOrWithoutTheMonitorFlag) {
    object *t = tap();
    outlet_int(out, 1);
    EXPECT_EQ(wiretap_getcount(t), 0);
    EXPECT_EQ(last(t), "");
    trace_enable(1);
    wiretap_setflags(t, 0);
    outlet_int(out, 2);
    EXPECT_EQ(wiretap_getcount(t), 0);
    wiretap_setflags(t, WIRETAP_FLAG_MONITOR);
    outlet_int(out, 3);
    EXPECT_EQ(wiretap_getcount(t), 1);
    EXPECT_EQ(to->taken.load(), 3);
}

TEST_F(WatchpointTest, HistoryOnlyWhileRecordingAndTheWindowsEdits) {
    object *t = tap();
    trace_enable(1);
    for (qlong v : {1, 2, 3, 4, 5})
        outlet_int(out, v);
    // After 1 to 5 the newest, 5, is left out because it is the last message, and the default of
    // three gives 4 3 2.
    EXPECT_EQ(recent(t), "4 3 2") << "the three values before the newest, newest first";
    EXPECT_EQ(recent(t, 2), "4 3");
    EXPECT_EQ(recent(t, 99), "4 3 2 1") << "at most length - 1";
    // Recording governs the history alone: the 6 still raises the count and becomes the last
    // message, but the length stays 5.
    wiretap_setrecording(t, 0);
    outlet_int(out, 6);
    EXPECT_EQ(wiretap_historylength(t), 5);
    EXPECT_EQ(wiretap_getcount(t), 6);
    EXPECT_EQ(last(t), "6");
    wiretap_setrecording(t, 1);
    wiretap_resetcount(t);
    EXPECT_EQ(wiretap_getcount(t), 0);
    wiretap_clearhistory(t);
    EXPECT_EQ(wiretap_historylength(t), 0);
    EXPECT_EQ(recent(t), "");
}

// Works on a ring by itself, with no line or tracing, so it needs no fixture. A capacity of 0 asks
// for the default.
TEST(WatchpointHistory, TheRingWrapsAndItsTextsFollowTheOrder) {
    t_history *h = history_new(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->capacity, WIRETAP_HISTORY_CAPACITY);
    char text[512];
    atom a;
    atom_setlong(&a, 0);
    history_appendatom(h, &a);
    history_textrecent(h, 0, sizeof text, text);
    EXPECT_STREQ(text, "") << "one atom has nothing before it";
    // With the 0 already stored this makes 2049 atoms for 2048 slots. The value 2048 lands in slot
    // 0 over the 0, and the oldest is then the 1 in slot 1.
    for (qlong i = 1; i <= WIRETAP_HISTORY_CAPACITY; ++i) {
        atom_setlong(&a, i);
        history_appendatom(h, &a);
    }
    EXPECT_EQ(h->start, 1) << "the 2049th atom overwrote the oldest";
    EXPECT_EQ(h->length, WIRETAP_HISTORY_CAPACITY);
    history_textrecent(h, 0, sizeof text, text);
    EXPECT_STREQ(text, "2047 2046 2045");
    history_textrecent(h, 100, sizeof text, text);
    EXPECT_STREQ(text, "2047 2046 2045 2044 2043 2042 2041 2040 2039 2038 2037 2036 2035 2034 "
                       "2033 2032") << "at most 16";
    // Six bytes hold five characters and the terminator, so the cut falls after the space and not
    // inside a number.
    history_textrecent(h, 0, 6, text);
    EXPECT_STREQ(text, "2047 ") << "cut to the buffer";

    qlong length = 0;
    char *all = nullptr;
    // A count of 0 asks for the whole ring. The text is allocated for the caller, who frees it,
    // and is read here by its length.
    ASSERT_EQ(history_totext_count(h, 0, 0, &length, &all), QERR_NONE);
    ASSERT_NE(all, nullptr);
    const std::string whole(all, size_t(length));
    sysmem_freeptr(all);
    // This text runs oldest first, the reverse of history_textrecent, and starts at 1 because the
    // 0 was overwritten.
    EXPECT_EQ(whole.substr(0, 7), "1 2 3 4");
    EXPECT_EQ(whole.substr(whole.size() - 14), "2046 2047 2048");
    // The seam lies here: 2047 sits in the last slot and 2048 in slot 0, so the text is made from
    // two stretches of the ring.
    EXPECT_NE(whole.find("2047 2048"), std::string::npos) << "the wrapped parts joined by one space";
    // A count of 3 takes atoms from the oldest end, not the newest.
    ASSERT_EQ(history_totext_count(h, 3, 0, &length, &all), QERR_NONE);
    EXPECT_EQ(std::string(all, size_t(length)), "1 2 3");
    sysmem_freeptr(all);
    object_free(h);
}

TEST(WatchpointHistory, AnEmptyRingHasNoText) {
    t_history *h = history_new(4);
    // Both outputs start with values the call must replace, so the checks show that it writes a
    // zero length and a null text itself, and still reports success.
    qlong length = -1;
    char *text = reinterpret_cast<char *>(1);
    EXPECT_EQ(history_totext_count(h, 0, 0, &length, &text), QERR_NONE);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(text, nullptr);
    symbol *name = gensym("x");
    history_open(h, &name); // nothing to open
    object_free(h);
}

TEST_F(WatchpointTest, PrintingPostsTheLineAttributedToTheSender) {
    object *t = tap(WIRETAP_FLAG_MONITOR | WIRETAP_FLAG_PRINT);
    trace_enable(1);
    // The capture has to be in place before the first send, or that line would be missed.
    PostCapture capture;
    outlet_int(out, 7);
    atom a[2];
    atom_setsym(a, gensym("no_such_dictionary_here"));
    outlet_anything(out, gensym("dictionary"), 1, a);
    atom_setlong(a, 1);
    atom_setsym(a + 1, gensym("b"));
    outlet_anything(out, gensym("set"), 2, a);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    // The selector has its place between the class and the arguments. An int shows none, which
    // leaves two spaces before the 7; a dictionary without text ends in the space after its
    // selector.
    EXPECT_EQ(lines[0].text, "(to wiretap_sink)  7");
    EXPECT_EQ(lines[1].text, "(to wiretap_sink) dictionary ") << "no such dictionary: no text";
    EXPECT_EQ(lines[2].text, "(to wiretap_sink) set 1 b");
    object *shown = nullptr;
    qlong number = 0;
    // The method fills both outputs: the object the row is attributed to and the watchpoint's
    // number.
    object_method(t, gensym("info"), &shown, &number);
    EXPECT_EQ(shown, &from->b.b_ob) << "rows name the sending object";
    EXPECT_EQ(number, wiretap_get_id(t));
}

// A wanted number is given if it lies from 1 to 1000 and is free; otherwise the lowest free one
// is. The order of the cases matters because each watchpoint stays alive: 7 is held by t, so the
// first gets 1, and the second request for 1000 finds it taken and gets 6, the lowest left after 1
// to 5.
TEST_F(WatchpointTest, NumbersAreWantedOrLowestFreeAndTheListIsSorted) {
    object *t = tap(WIRETAP_FLAG_MONITOR, 7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(wiretap_get_id(t), 7);
    std::vector<object *> made;
    struct Case {
        qlong wanted, given;
    } cases[] = {{7, 1}, {0, 2}, {1001, 3}, {-4, 4}, {1000, 1000}, {5, 5}, {1000, 6}};
    for (const Case &c : cases) {
        // Made without a line, so the test owns these and must free them before TearDown checks
        // the count.
        object *w = wiretap_new(nullptr, nullptr, nullptr, nullptr, p, nullptr, c.wanted, 1);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(wiretap_get_id(w), c.given) << "wanted " << c.wanted;
        made.push_back(w);
    }
    std::vector<qlong> order;
    // wiretap_nth answers null past the end, which stops the loop. The eight numbers are the seven
    // cases and the 7 of t.
    for (qlong i = 0; object *w = wiretap_nth(i); ++i)
        order.push_back(wiretap_get_id(w));
    EXPECT_EQ(order, (std::vector<qlong>{1, 2, 3, 4, 5, 6, 7, 1000}));
    EXPECT_EQ(wiretap_classname(made[0]), gensym("")) << "no source";
    wiretap_free(made[1]); // number 2 is free again
    object *again = wiretap_new(nullptr, nullptr, nullptr, nullptr, p, nullptr, 0, 1);
    EXPECT_EQ(wiretap_get_id(again), 2);
    // Takes the place of the freed pointer, so the loop below does not free that one a second
    // time.
    made[1] = again;
    for (object *w : made)
        wiretap_free(w);
}

// The loop uses up the numbers 1 to WIRETAP_MAXID. The extra one wants 3, which is taken, and
// finds no other free; it is still made and counted, but with the number 0.
TEST_F(WatchpointTest, WhenEveryNumberIsTakenTheNextGetsZero) {
    std::vector<object *> made;
    for (qlong i = 0; i < WIRETAP_MAXID; ++i)
        made.push_back(wiretap_new(nullptr, nullptr, nullptr, nullptr, p, nullptr, 0, 0));
    object *extra = wiretap_new(nullptr, nullptr, nullptr, nullptr, p, nullptr, 3, 0);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(wiretap_get_id(extra), 0);
    EXPECT_EQ(wiretap_count(), WIRETAP_MAXID + 1);
    wiretap_free(extra);
    for (object *w : made)
        wiretap_free(w);
}

TEST_F(WatchpointTest, TheLineAddsDisablesAndRemovesItsWatchpoint) {
    EXPECT_EQ(jpatchline_get_wiretap(joined), nullptr);
    object *t = tap(WIRETAP_FLAG_MONITOR, 12);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info(joined), std::make_pair(qlong(12), qlong(1)));
    EXPECT_EQ(wiretap_patchline(t), joined);
    EXPECT_EQ(wiretap_classname(t), gensym("patcher_test_box"));
    EXPECT_EQ(wiretap_count(), 1);
    ASSERT_NE(qor::application_hooks().wiretap_count, nullptr);
    // The application reads the count through this hook, which must agree with wiretap_count.
    EXPECT_EQ(qor::application_hooks().wiretap_count(), 1);

    // Updating keeps the watchpoint and changes its flags.
    set_info(joined, 12, WIRETAP_FLAG_MONITOR | WIRETAP_FLAG_PRINT);
    EXPECT_EQ(jpatchline_get_wiretap(joined), t);
    // Monitor is 1 and print is 4, together 5.
    EXPECT_EQ(wiretap_get_flags(t), 5);

    // Disabling clears the flags but keeps the object and its number, so the line reads {12, 0}.
    // Removal further down gives {0, 0}.
    object_method(joined, gensym("disablewiretap"));
    EXPECT_EQ(jpatchline_get_wiretap(joined), t);
    EXPECT_EQ(info(joined), std::make_pair(qlong(12), qlong(0)));
    trace_enable(1);
    outlet_int(out, 1);
    EXPECT_EQ(wiretap_getcount(t), 0) << "disabled watches nothing";

    // Number 0 with flags 0 removes the watchpoint. Tracing is still on at this point, so the
    // check of msg_debug_enabled sees it go off through the removal.
    set_info(joined, 0, 0);
    EXPECT_EQ(jpatchline_get_wiretap(joined), nullptr);
    EXPECT_EQ(info(joined), std::make_pair(qlong(0), qlong(0)));
    EXPECT_EQ(wiretap_count(), 0);
    EXPECT_EQ(msg_debug_enabled(), 0) << "the last watchpoint freed switches tracing off";
    outlet_int(out, 2);
    EXPECT_EQ(to->taken.load(), 2);
}

// Unplugging ends the connection but not the watchpoint: the line keeps the same object with
// number 4, and plugging in must attach it to the new connection. Only the second int is counted.
TEST_F(WatchpointTest, ALinePluggedInAgainWatchesItsNewConnection) {
    object *t = tap(WIRETAP_FLAG_MONITOR, 4);
    trace_enable(1);
    jpatchline_unplug(joined);
    EXPECT_EQ(jpatchline_get_wiretap(joined), t);
    outlet_int(out, 1); // connection gone: nothing arrives, nothing is seen
    EXPECT_EQ(wiretap_getcount(t), 0);
    // 0 is the answer for success.
    ASSERT_EQ(jpatchline_plugin(joined), 0);
    EXPECT_EQ(jpatchline_get_wiretap(joined), t);
    EXPECT_EQ(wiretap_get_id(t), 4);
    outlet_int(out, 2);
    EXPECT_EQ(wiretap_getcount(t), 1);
    EXPECT_EQ(last(t), "2");
}

TEST_F(WatchpointTest, AWatchpointToASecondInletWatchesThatConnection) {
    // The sink needs its second inlet before a line can end at index 1.
    inlet_append(to, to, nullptr, nullptr);
    object *second = jpatchline_new(p, &from->b.b_ob, 0, &to->b.b_ob, 1);
    ASSERT_NE(second, nullptr);
    set_info(second, 2, WIRETAP_FLAG_MONITOR);
    object *t2 = jpatchline_get_wiretap(second);
    object *t1 = tap(WIRETAP_FLAG_MONITOR, 1);
    trace_enable(1);
    // One outlet feeds both lines, so a single int raises both counts. After the flags of t2 are
    // cleared, the next int raises t1 to 2 and leaves t2 at 1.
    outlet_int(out, 9);
    EXPECT_EQ(wiretap_getcount(t1), 1);
    EXPECT_EQ(wiretap_getcount(t2), 1);
    wiretap_setflags(t2, 0);
    outlet_int(out, 10);
    EXPECT_EQ(wiretap_getcount(t1), 2);
    EXPECT_EQ(wiretap_getcount(t2), 1) << "the action changed that connection's monitoring";
}

TEST_F(WatchpointTest, SavedNumbersComeBackAndAClashTakesTheLowestFree) {
    dictionary *saved = dictionary_new();
    object *t = tap(WIRETAP_FLAG_MONITOR | WIRETAP_FLAG_PRINT, 3);
    ASSERT_NE(t, nullptr);
    object_method(joined, gensym("appendtodictionary"), saved);
    qlong id = 0, flags = 0;
    EXPECT_EQ(dictionary_getlong(saved, gensym("watchpoint_id"), &id), QERR_NONE);
    EXPECT_EQ(dictionary_getlong(saved, gensym("watchpoint_flags"), &flags), QERR_NONE);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(flags, 5);
    object_free(saved);
    // Removing this watchpoint frees number 3, which the first loaded line is to get.
    set_info(joined, 0, 0);

    // Two lines loaded with 3 and 3: the first gets 3, the second 1.
    object *q = patcher();
    TestBox *a = box(q);
    SinkBox *b = sink(q);
    outlet_append(a, nullptr, nullptr);
    inlet_append(b, b, nullptr, nullptr);
    std::vector<object *> lines;
    for (qlong inlet : {0, 1}) {
        dictionary *d = dictionary_new();
        atom ends[2];
        // Each end is stored as a pair: the id of the box and the index of its outlet or inlet.
        atom_setsym(ends, a->b.b_id);
        atom_setlong(ends + 1, 0);
        dictionary_appendatoms(d, gensym("source"), 2, ends);
        atom_setsym(ends, b->b.b_id);
        atom_setlong(ends + 1, inlet);
        dictionary_appendatoms(d, gensym("destination"), 2, ends);
        dictionary_appendlong(d, gensym("watchpoint_id"), 3);
        dictionary_appendlong(d, gensym("watchpoint_flags"), 3);
        atom args[2];
        atom_setobj(args, q);
        atom_setobj(args + 1, d);
        lines.push_back(
            static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatchline"), 2, args)));
        object_free(d);
        ASSERT_NE(lines.back(), nullptr);
    }
    EXPECT_EQ(info(lines[0]), std::make_pair(qlong(3), qlong(3)));
    // The second line also asks for 3, finds it held by the first and falls back to 1, the lowest
    // free. Its flags are loaded unchanged.
    EXPECT_EQ(info(lines[1]), std::make_pair(qlong(1), qlong(3)));
    // Freeing the patcher takes its lines along, and their watchpoints with them.
    free_now(q);
    EXPECT_EQ(wiretap_count(), 0);
}

TEST_F(WatchpointTest, TracingChangesRedrawTheWatchedLinesAndTheWindow) {
    tap();
    int redraws = 0;
    // The lambda below captures nothing, so it reaches the local redraws through this static. It
    // is assigned separately because a static's initializer runs just once, while redraws is a new
    // variable on each run.
    static int *counter = nullptr;
    counter = &redraws;
    auto &hooks = qor::boxes_hooks();
    const auto saved = hooks.watchpoints_redraw;
    hooks.watchpoints_redraw = [] { ++*counter; };
    trace_enable(1);
    trace_enable(1); // no change
    trace_enable(0);
    // Put back before the test ends: the hooks are shared, and TearDown calls trace_enable again
    // when redraws no longer exists.
    hooks.watchpoints_redraw = saved;
    // Three calls make two changes, off to on and on to off.
    EXPECT_EQ(redraws, 2);
}

// A thread sends through the watched connection, in messages of changing
// sizes, while the main thread reads what a row of the window shows.
TEST_F(WatchpointTest, ASendingThreadBesideTheMainThreadsReads) {
    object *t = tap(WIRETAP_FLAG_MONITOR);
    trace_enable(1);
    constexpr qlong kSends = 4000;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        atom a[4];
        for (qlong i = 0; i < kSends; ++i) {
            // The size cycles through 1, 2, 3 and 4, and all atoms of a message carry the same
            // value: i = 5 sends "5 5". A read that mixed two messages would show unequal values.
            const qlong n = 1 + i % 4;
            for (qlong k = 0; k < n; ++k)
                atom_setlong(a + k, i);
            outlet_list(out, nullptr, n, a);
        }
        done = true;
    });
    qlong reads = 0;
    // At least ten reads take place even if the sender finishes first.
    while (!done.load() || reads < 10) {
        const std::string text = last(t);
        // The text may still be empty when the first read comes before the first message.
        if (!text.empty()) {
            EXPECT_NE(text.find_first_of("0123456789"), std::string::npos);
        }
        recent(t);
        // The sender may still be running, so only an upper bound holds here; the exact count is
        // checked after join.
        EXPECT_LE(wiretap_getcount(t), kSends);
        qlong argc = 0;
        atom *argv = nullptr;
        if (object_attr_getvalueof(t, gensym("lastmessage"), &argc, &argv) == QERR_NONE && argv) {
            EXPECT_GE(argc, 1);
            EXPECT_LE(argc, 4);
            for (qlong k = 1; k < argc; ++k)
                EXPECT_EQ(atom_getlong(argv + k), atom_getlong(argv)) << "a torn message";
            sysmem_freeptr(argv);
        }
        ++reads;
    }
    // After join the sends are complete and their effects visible, so both totals must be exactly
    // 4000: nothing lost from the count or on the way to the sink.
    sender.join();
    EXPECT_EQ(wiretap_getcount(t), kSends);
    EXPECT_EQ(to->taken.load(), kSends);
}

} // namespace
