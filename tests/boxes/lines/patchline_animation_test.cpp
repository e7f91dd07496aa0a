/*
** tests/boxes/lines/patchline_animation_test.cpp
** The curve morph of the curved-lines preference and a line's own
** animations (the wiggle of a completed connection and the retraction of
** a dropped line), driven by a hand-moved timer.
*/
#include "line_fixture.h"

#include "boxes/base/boxes_hooks.h"
#include "boxes/lines/patchline_connection.h"
#include "patcher/controller/controller_hooks.h"
#include "patcher/lines/patcher_lines.h"
#include "patcherview/view/jpatcheranimator.h"
#include "support/hook_scope.h"
#include "tests/runtime/application/application_fixture.h"

#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/preferences.h"

#include <cmath>
#include <string>
#include <thread>

namespace {

using namespace qor::test;

// Each test starts with one joined line in a patcher and moves time by hand, so an animation
// stands still between calls to advance() and its state can be compared exactly.
class LineAnimation : public LineTest {
protected:
    void SetUp() override {
        LineTest::SetUp();
        line = make_line();
        ASSERT_NE(line, nullptr);
    }
    void TearDown() override {
        LineTime::advance(3000); // no morph or task outlives its test
        LineTest::TearDown();
    }
    object *animator() { return qor::boxes_hooks().animator_get(p, 0); }
    static qlong count(const std::vector<std::string> &log, const std::string &entry) {
        return std::count(log.begin(), log.end(), entry);
    }
    // Where the built path ends.
    qpt path_end() {
        // The path is kept once built. Freeing it first makes the next call build it again from
        // the animation's present state.
        jpatchline_freepath(line);
        t_jgraphics_pathelem *e = nullptr;
        const qlong n = jgraphics_path_getpathelems(jpatchline_getpath(line), &e);
        qpt end = {0, 0};
        if (n > 0) {
            const auto &last = e[n - 1];
            // A curve element carries two control points before its end, so its end is the third
            // point, while a straight element has its end in the first.
            end = last.type == JGRAPHICS_PATH_CUBICTO ? qpt{last.x3, last.y3}
                                                      : qpt{last.x1, last.y1};
        }
        // The array of elements was handed over to the caller, so it is freed here, after the end
        // point has been copied out.
        sysmem_freeptr(e);
        return end;
    }
    int last_type() {
        jpatchline_freepath(line);
        t_jgraphics_pathelem *e = nullptr;
        const qlong n = jgraphics_path_getpathelems(jpatchline_getpath(line), &e);
        // An empty path gives -1, which the tests compare with neither curve nor straight line.
        const int type = n > 0 ? e[n - 1].type : -1;
        sysmem_freeptr(e);
        return type;
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the time run off in
    // TearDown still goes by the hand-moved timer.
    LineTime time;
    object *line = nullptr;
};

TEST_F(LineAnimation, TheMorphRunsItsDurationOnTheMainThreadThenRests) {
    std::vector<std::string> log;
    view(p, &log);
    jpatchline_getpath(line); // shown: the morph bends it
    struct Row {
        qlong curved;
        qlong keys;
        double duration;
    };
    // Turning curves on takes 1000 ms and turning them off 500, while holding shift stretches the
    // morph to 2500.
    const Row rows[] = {{1, 0, 1000}, {0, 0, 500}, {1, qor::kModifierShift, 2500}};
    for (const Row &row : rows) {
        auto saved = qor::controller_hooks().key_modifiers;
        // Static, so that the lambda below can read it without a capture.
        static qlong held;
        held = row.keys;
        qor::controller_hooks().key_modifiers = [] { return held; };
        // Time stands still until advance() is called, so the morph's start must equal this
        // reading exactly.
        const double started = LineClock::now;
        jpatchline_setcurved(row.curved);
        // The duration is settled inside the call above, so the real hook can go back before time
        // moves on.
        qor::controller_hooks().key_modifiers = saved;
        EXPECT_EQ(jpatchline_getcurved(), row.curved);
        jpatchline_morph m = jpatchline_getmorph();
        EXPECT_EQ(m.duration, row.duration);
        EXPECT_EQ(m.starttime, started);
        EXPECT_EQ(m.morph, 0);
        // Ticks every 33 ms: a tenth of the way on, a tenth done.
        log.clear();
        LineTime::advance(row.duration / 10);
        m = jpatchline_getmorph();
        // The last tick may lie up to 33 ms back, and one more is allowed for rounding: for the
        // 500 ms morph that is 34 / 500, or 0.068 either way.
        EXPECT_NEAR(m.morph, 0.1, 34 / row.duration) << row.duration;
        EXPECT_GE(count(log, "linenotify linechanged jpatchline"), 1);
        // While it runs every path is built curved, whatever the flag.
        EXPECT_EQ(last_type(), JGRAPHICS_PATH_CUBICTO);
        // Together with the tenth above this makes 1.1 times the duration, so the morph has ended.
        // A start time of 0 marks it as at rest.
        LineTime::advance(row.duration);
        m = jpatchline_getmorph();
        EXPECT_EQ(m.starttime, 0);
        EXPECT_EQ(m.morph, 1);
        EXPECT_EQ(last_type(), row.curved ? JGRAPHICS_PATH_CUBICTO : JGRAPHICS_PATH_LINETO);
    }
    // Set while the application starts: switched, not animated.
    set_curved_quietly(1);
    EXPECT_EQ(jpatchline_getcurved(), 1);
    EXPECT_EQ(jpatchline_getmorph().starttime, 0);
    set_curved_quietly(0);
}

TEST_F(LineAnimation, TheMorphStateIsSafeToReadFromAnotherThread) {
    std::atomic<bool> stop{false};
    std::atomic<qlong> reads{0};
    std::thread reader([&] {
        while (!stop) {
            jpatchline_morph m = jpatchline_getmorph();
            if (m.morph >= 0 && m.morph <= 1)
                ++reads;
        }
    });
    // Waits for ten more samples in range, so the reader is known to have run during each stage of
    // the morph, however the threads are scheduled.
    auto reader_moves_on = [&] {
        const qlong seen = reads.load();
        while (reads.load() < seen + 10)
            std::this_thread::yield();
    };
    reader_moves_on();
    jpatchline_setcurved(1);
    // Ten rounds of 110 ms make 1100 ms, past the 1000 the morph to curves takes, with reads
    // between the rounds. The way back takes 500 ms, which the 600 below cover.
    for (int i = 0; i < 10; i++) {
        LineTime::advance(110);
        reader_moves_on();
    }
    jpatchline_setcurved(0);
    LineTime::advance(600);
    reader_moves_on();
    // Has to come before the join, as the reader loops until it sees the flag.
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(jpatchline_getmorph().starttime, 0);
    set_curved_quietly(0);
}

TEST_F(LineAnimation, ACompletedLineGrowsFromWhereItWasDroppedThenWobbles) {
    std::vector<std::string> log;
    view(p, &log);
    // Dropped 40 units left of the inlet: it grows from there first.
    jpatchline_connectanimation(line, 350, kEndX - 40, kEndY, 1);
    jpatchline_animation *a = rec(line)->l_animation;
    ASSERT_NE(a, nullptr);
    // The first quarter of the time goes to growing and the rest to the wobble. Of 350 ms that is
    // 87.5, so the look at the end after 61 ms falls while the line is still growing.
    EXPECT_EQ(a->split, 0.25);
    EXPECT_EQ(a->fromend, 1);
    EXPECT_EQ(a->fromstart, 0);
    // Path points sit at half units and are stored as float: 269.5 is cut to 269 and given its
    // half back.
    EXPECT_EQ(path_end().x, float(std::trunc(kEndX - 40) + 0.5));
    LineTime::advance(1); // the first step, at progress 0
    EXPECT_NEAR(path_end().x, kEndX - 40, 1);
    LineTime::advance(60);
    const double grown = path_end().x;
    EXPECT_GT(grown, kEndX - 40 + 1);
    EXPECT_LT(grown, kEndX);
    // 461 ms have passed by then, more than the 350 asked for, so the record is gone and the end
    // is exactly at the inlet.
    LineTime::advance(400);
    EXPECT_EQ(rec(line)->l_animation, nullptr);
    EXPECT_EQ(path_end().x, float(kEndX));
    EXPECT_GE(count(log, "linenotify linechanged jpatchline"), 10);
    EXPECT_EQ(jpatcheranimator_taskcount(animator()), 0);

    // Within ten units it only wobbles; a new wiggle replaces the old.
    jpatchline_connectanimation(line, 350, kEndX - 6, kEndY - 6, 1);
    ASSERT_NE(rec(line)->l_animation, nullptr);
    EXPECT_EQ(rec(line)->l_animation->split, 0);
    jpatchline_wiggle(line, 350);
    EXPECT_EQ(jpatcheranimator_taskcount(animator()), 1);
    jpatchline_cancelanimations(line);
    EXPECT_EQ(rec(line)->l_animation, nullptr);
    EXPECT_EQ(jpatcheranimator_taskcount(animator()), 0);
}

TEST_F(LineAnimation, CompletingWithAWiggleTimeGrowsTheLineFromItsDroppedEnd) {
    object *pending = jpatchline_new(p, from, 0, nullptr, 0);
    ASSERT_NE(pending, nullptr);
    // With no destination, the lone midpoint is where the loose end was dropped. Completion takes
    // it as the animation's anchor and removes it from the line. It lies about 62 units from the
    // inlet, so the line grows first.
    jpatchline_insertsegment(pending, -1, 250.5, 380.5);
    ASSERT_EQ(jpatchline_completeconnection_animated(pending, to, 0, 350), 0);
    EXPECT_EQ(jpatchline_get_nummidpoints(pending), 0);
    jpatchline_animation *a = rec(pending)->l_animation;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->anchor[0], 250.5);
    EXPECT_EQ(a->anchor[1], 380.5);
    EXPECT_EQ(a->fromend, 1);
    EXPECT_EQ(a->split, 0.25);
}

TEST_F(LineAnimation, ADroppedLineRetractsAndIsFreedAtTheEnd) {
    // Held by its source, dropped at its midpoint.
    object *other = line;
    line = jpatchline_new(p, from, 0, nullptr, 0);
    ASSERT_NE(line, nullptr);
    jpatchline_insertsegment(line, -1, 200.5, 300.5);
    // The line lives on until its retraction ends, so its record can still be read below. A split
    // of 1 gives the whole time to the retraction, with no wobble after it.
    jpatchline_free_animated(line, 200);
    jpatchline_wiggle(other, 200); // steps right after the retraction's last
    jpatchline_animation *a = rec(line)->l_animation;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->anchor[0], 200.5);
    EXPECT_EQ(a->anchor[1], 300.5);
    EXPECT_EQ(a->fromend, 1);
    EXPECT_EQ(a->split, 1.0);
    EXPECT_EQ(a->freewhendone, 1);
    EXPECT_EQ(jpatchline_get_nummidpoints(line), 0);
    LineTime::advance(300);
    // The retracted line is freed by now, so the member goes back to the one that is still alive.
    line = other;
    EXPECT_EQ(jpatcher_get_firstline(p), other);
    EXPECT_EQ(jpatcher_nextline(p, other), nullptr);
    EXPECT_EQ(jpatcheranimator_taskcount(animator()), 0);
    EXPECT_EQ(rec(other)->l_animation, nullptr);
}

TEST_F(LineAnimation, ALineFreedWhileItAnimatesLeavesNoTask) {
    jpatchline_wiggle(line, 350);
    LineTime::advance(50);
    ASSERT_EQ(jpatcheranimator_taskcount(animator()), 1);
    // Freed 50 ms into 350, with its task still waiting. Freeing the line has to take the task
    // out, or a later step would use freed memory.
    object_free(line);
    EXPECT_EQ(jpatcheranimator_taskcount(animator()), 0);
    LineTime::advance(400); // no step reaches the freed line
}

TEST_F(LineAnimation, WithoutAnAnimatorADroppedLineIsFreedAtOnce) {
    // With the hooks emptied for this scope there is no animator to ask, so a wiggle leaves no
    // record and the retraction turns into a plain free.
    HooksEmptied<qor::BoxesHooks> none(qor::boxes_hooks());
    jpatchline_wiggle(line, 350);
    EXPECT_EQ(rec(line)->l_animation, nullptr);
    jpatchline_free_animated(line, 350);
    EXPECT_EQ(jpatcher_get_firstline(p), nullptr);
}

// The application's preference reads and writes the same flag, once the
// application object it lives on exists.
TEST(LineCurvedPreference, IsTheFlag) {
    // This test has no fixture, so it boots the runtime and makes the application object itself
    // before the line class is set up and the preference is used.
    boot();
    ASSERT_NE(qor::application_object_init(), nullptr);
    jpatchline_initclass();
    LineTime time;
    // Inside the start-up context the flag is switched without a morph, which the start time of 0
    // at the end confirms. Ending on 0 leaves lines straight for later tests.
    eventcontext_begin(EVENTCONTEXT_STARTUP, 0, nullptr, nullptr);
    for (qlong v : {1, 0}) {
        EXPECT_EQ(preferences_setlong("patchline_curved", v), QERR_NONE);
        EXPECT_EQ(jpatchline_getcurved(), v);
        EXPECT_EQ(preferences_getlong("patchline_curved"), v);
    }
    eventcontext_end();
    EXPECT_EQ(jpatchline_getmorph().starttime, 0);
}

} // namespace
