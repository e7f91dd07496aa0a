/*
** tests/boxes/base/jbox_redraw_test.cpp
** Redraw requests: the level a later request replaces, the redraw
** element set only while a view shows the patcher (or the patcher around
** an embedded-patcher box), the count's errors, many requests from many
** threads coalesced into one notification, requests made while a pass
** runs, and peers of one class.
*/
#include "boxes/base/box_view_fixture.h"
#include "patcher/patchers/patchers_hooks.h"
#include "support/post_capture.h"

#include "qor/qelem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using namespace qor::test;
using Log = std::vector<std::string>;

class Redraw : public BoxTest {
protected:
    // Each show() added one visible view to p, and this loop takes the same number away before the
    // base class tears the patcher down. With shown_ at 1 the body runs once. A test that calls
    // jpatcher_addvisibleview itself has to raise shown_ as well, or its view stays counted.
    void TearDown() override {
        while (shown_-- > 0)
            jpatcher_addvisibleview(p, -1);
        BoxTest::TearDown();
    }
    // A view that logs, counted as shown.
    void show(Log *log) {
        // Listing a view and counting it as shown are separate steps: boxview alone leaves the
        // patcher without a visible view, which NoViewShownSetsNoElement relies on.
        boxview(log);
        jpatcher_addvisibleview(p, 1);
        shown_++;
    }
    static qlong told(const Log &log, const std::string &what) {
        return qlong(std::count(log.begin(), log.end(), what));
    }
    int shown_ = 0;
};

TEST_F(Redraw, ALaterRequestReplacesAnEarlierOne) {
    jbox *b = at(0, 0, 10, 10);
    Log log;
    show(&log);
    // The two cases run the same pair of requests in both orders, so the level kept is the later
    // one and not the stronger of the two.
    struct Case {
        void (*first)(jbox *);
        void (*second)(jbox *);
        const char *heard;
    } cases[] = {
        {jbox_redraw, jbox_redrawcontents, "boxnotify redrawcontents"},
        {jbox_redrawcontents, jbox_redraw, "boxnotify redraw"},
    };
    for (const Case &c : cases) {
        log.clear();
        c.first(b);
        c.second(b);
        sysqelem_dequeue();
        EXPECT_EQ(log, Log{c.heard});
        EXPECT_EQ(b->b_redrawstate, JBOX_REDRAWSTATE_NONE) << "taken by the pass";
    }
}

TEST_F(Redraw, NoViewShownSetsNoElement) {
    jbox *b = at(0, 0, 10, 10);
    Log log;
    boxview(&log); // in the list, not shown
    jbox_redraw(b);
    EXPECT_EQ(b->b_redrawstate, JBOX_REDRAWSTATE_FULL) << "the request is kept";
    sysqelem_dequeue();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(b->b_redraws, 0);
    jpatcher_addvisibleview(p, 1);
    shown_++;
    // The full request kept from before is still in the box. This one replaces its level and sets
    // the element, so a single contents notification is heard.
    jbox_redrawcontents(b);
    sysqelem_dequeue();
    EXPECT_EQ(log, Log{"boxnotify redrawcontents"});
}

// The hook is a lambda without captures, so its answer has to live outside the test body to be
// changed between checks.
bool g_embedded = true;

TEST_F(Redraw, APatcherInAnEmbeddedBoxIsShownWhenTheOneAroundItIs) {
    object *inner = subpatcher(p);
    TestBox *holder = box(p, inner);
    (void)holder;
    TestBox *deep = box(inner);
    // The hook table is shared by the whole process. It is copied before the change and put back
    // on the last line, and the checks between are EXPECTs, which don't leave the test early.
    qor::PatchersHooks saved = qor::patchers_hooks();
    qor::patchers_hooks().box_containsbpatcher = [](object *) { return g_embedded; };
    EXPECT_EQ(jpatcher_hasvisibleview(inner), 0);
    Log log;
    show(&log);
    EXPECT_EQ(jpatcher_hasvisibleview(inner), 1) << "the outer patcher's view shows it";
    jbox_redraw(&deep->b);
    sysqelem_dequeue();
    EXPECT_EQ(deep->b.b_redraws, 1);
    g_embedded = false; // a subpatcher in its own window counts its own views
    EXPECT_EQ(jpatcher_hasvisibleview(inner), 0);
    g_embedded = true;
    qor::patchers_hooks() = saved;
}

TEST_F(Redraw, ACountThatDisagreesWithTheViewsIsAnError) {
    PostCapture posts;
    struct Case {
        qlong count;
        bool views;
        const char *error;
    } cases[] = {
        {1, false, "patcher visviews positive, but no views"},
        {-1, true, "patcher visviews negative"},
        {-1, false, "patcher visviews negative"},
    };
    // A negative count gives the same error with and without a view. A positive one is an error
    // here because the patcher has no view at all.
    for (const Case &c : cases) {
        object *q = patcher();
        if (c.views)
            view(q, nullptr);
        jpatcher_addvisibleview(q, c.count);
        // Two cases expect the same text, so messages are cleared each time to keep an earlier
        // post from satisfying a later check.
        posts.clear();
        EXPECT_EQ(jpatcher_hasvisibleview(q), 0) << c.error;
        EXPECT_TRUE(posts.contains(c.error)) << c.error;
        // The opposite amount takes the count back to where it was before the patcher is torn
        // down.
        jpatcher_addvisibleview(q, -c.count);
    }
    EXPECT_EQ(jpatcher_hasvisibleview(nullptr), 0);
}

TEST_F(Redraw, AThousandRequestsFromFourThreadsMakeOneNotification) {
    jbox *b = at(0, 0, 10, 10);
    Log log;
    show(&log);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([b] {
            for (int i = 0; i < 250; i++)
                jbox_redraw(b);
        });
    // All 4 x 250 = 1000 requests are finished before the pass runs, so exactly one level is
    // waiting, and it is full whichever thread came last.
    for (std::thread &t : threads)
        t.join();
    sysqelem_dequeue();
    EXPECT_EQ(log, Log{"boxnotify redraw"});
    // A second pass adds nothing to the log, so no further notification was left queued.
    sysqelem_dequeue();
    EXPECT_EQ(log.size(), 1u);
}

// The pass is handed the box; a request arrives on another thread just
// after the pass took the level.
jbox *g_racing = nullptr;
// The real hook function, which take_then_request calls so that the level is still taken in the
// normal way.
uint8_t (*g_take)(object *) = nullptr;

// Stands in for the hook that takes a box's level. It takes the level first and then has another
// thread ask for a contents redraw. Joining that thread puts the request after the take and before
// the pass goes on, the same way on every run.
uint8_t take_then_request(object *box) {
    uint8_t level = g_take(box);
    if (jbox *late = g_racing; late && reinterpret_cast<jbox *>(box) == late) {
        // Cleared before the request is made, so the pass that takes the late request doesn't
        // cause yet another one.
        g_racing = nullptr; // once
        std::thread([late] { jbox_redrawcontents(late); }).join();
    }
    return level;
}

TEST_F(Redraw, ARequestMadeWhileThePassHandlesTheBoxIsNotLost) {
    jbox *b = at(0, 0, 10, 10);
    Log log;
    show(&log);
    qor::PatchersHooks saved = qor::patchers_hooks();
    g_take = saved.box_redraw_spooled;
    g_racing = b;
    qor::patchers_hooks().box_redraw_spooled = take_then_request;
    jbox_redraw(b);
    sysqelem_dequeue();
    sysqelem_dequeue();
    qor::patchers_hooks() = saved;
    EXPECT_EQ(log, (Log{"boxnotify redraw", "boxnotify redrawcontents"}))
        << "the late request set the element again and was taken by the next pass";
    EXPECT_EQ(b->b_redrawstate, JBOX_REDRAWSTATE_NONE);
}

TEST_F(Redraw, ConcurrentRequestsAndPassesLeaveNothingBehind) {
    jbox *b = at(0, 0, 10, 10);
    Log log;
    show(&log);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Odd values of i ask for a full redraw. The last value is 19999, which is odd, so the
        // final notification must be "boxnotify redraw".
        for (int i = 0; i < 20000; i++)
            i % 2 ? jbox_redraw(b) : jbox_redrawcontents(b);
        done = true;
    });
    while (!done)
        sysqelem_dequeue();
    writer.join();
    // The writer's last request may come after the loop's final pass has taken the level, so one
    // more pass is run once the writer has ended.
    sysqelem_dequeue();
    EXPECT_EQ(b->b_redrawstate, JBOX_REDRAWSTATE_NONE);
    EXPECT_GE(log.size(), 1u);
    EXPECT_EQ(qlong(log.size()), b->b_redraws) << "one notification a taken request";
    EXPECT_EQ(log.back(), "boxnotify redraw") << "the last request wins";
}

// Built once and kept in a static. It uses TestBox's size and free method, so the box differs from
// those of at() in its class and not in its layout.
qorclass *other_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("redraw_test_other", nullptr, M(testbox_free), sizeof(TestBox),
                                nullptr, 0);
        jbox_initclass(k, 0);
        return k;
    }();
    return c;
}

TEST_F(Redraw, PeersAreTheOtherBoxesOfTheSameClass) {
    jbox *a = at(0, 0, 10, 10), *b = at(0, 0, 10, 10);
    auto *o = static_cast<TestBox *>(object_alloc(other_class()));
    object_obex_store(o, gensym("#P"), p);
    jbox_new(&o->b, 0, 0, nullptr);
    for (jbox *x : {a, b, &o->b})
        x->b_redrawstate = 0; // placing them asked for redraws
    jbox_redrawpeers(a);
    EXPECT_EQ(a->b_redrawstate, JBOX_REDRAWSTATE_NONE) << "not itself";
    EXPECT_EQ(b->b_redrawstate, JBOX_REDRAWSTATE_FULL);
    EXPECT_EQ(o->b.b_redrawstate, JBOX_REDRAWSTATE_NONE) << "another class";
    // Reset so that the full level checked next can come only from jbox_redrawifpeer and not from
    // the earlier jbox_redrawpeers.
    b->b_redrawstate = 0;
    jbox_redrawifpeer(b, a);
    EXPECT_EQ(b->b_redrawstate, JBOX_REDRAWSTATE_FULL);
}

} // namespace
