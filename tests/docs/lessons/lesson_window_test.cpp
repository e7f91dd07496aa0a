// The lesson window without a window of its own: a headless work patcher
// view as its owner, the real movie box playing a movie made at test time
// and cut into two steps. The step logic as a table (previous past and
// before a quarter of a step, play at and past a step's end, autostop on
// and off, seek and scrub), the time text, the buttons' looks, the tick's
// main-thread half, the scrubber's value, automute, completion recorded
// once, and the window's end with its work patcher.
#include "docs/lessons/lesson.h"
#include "docs/lessons/lesson_desc.h"
#include "docs/lessons/lesson_window.h"
#include "docs/lessons/scrubber.h"
#include "docs/markup/markup.h"

#include "browser/calendar/calendar.h"
#include "files/loading/recent_items.h"
#include "files/search/path_cache.h"
#include "objects/objects_entries.h"
#include "patcher/patchers/patcher_object.h"
#include "support/boot.h"
#include "support/headless_view.h"
#include "support/nobox_patcher.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "tests/platform/movie/movie_test_file.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;

// Drives the lesson window by direct calls and reads the outcome back from its fields, its boxes'
// attributes and the movie's play state. A test writes a lesson as JSON and opens it through
// lesson(), puts a window on the fixture's headless view through window(), and moves the movie
// with at(), which also makes the window take in the new place. Tests that need the movie call
// use_movie() before they build the lesson and skip when it returns false. The fixture keeps the
// lessons and the work patcher, and TearDown frees the patcher, and the window with it, before it
// lets go of the lessons.
symbol *sym(const char *t) { return gensym(t); }

// A null box and a box without a text symbol both read as "", so an expected empty text does not
// show that the box exists; the test that compares with "" checks the box for null first.
std::string text_of(object *box) {
    symbol *s = box ? object_attr_getsym(box, sym("text")) : nullptr;
    return s ? s->name : "";
}

class LessonWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qor::test::boot(); }
    void SetUp() override {
        jpatcher_initclass();
        objects_interfaceclasses();
        comment_initclass();
        markup_initclass();
        lessonwindow_initclass();
        recent_init();
        qor::calendar::reset();
        // The folder's id is what lesson_open takes in lesson(). A failed assertion here skips the
        // test body but not TearDown, so TearDown must cope with members that were never set.
        ASSERT_EQ(path_frompathname((temp.dir + "/").c_str(), &folder, nullptr), QERR_NONE);
        workpatcher = qor::test::nobox_patcher(0, 0, 900, 700);
        ASSERT_NE(workpatcher, nullptr);
        ownerview = qor::test::headless_view(workpatcher);
        ASSERT_NE(ownerview, nullptr);
    }
    void TearDown() override {
        // Null when SetUp failed early, or when the test freed the patcher itself and cleared the
        // pointer.
        if (workpatcher)
            object_free(workpatcher); // the window ends with it
        // Comes after the work patcher, because a window holds its lesson until it ends.
        for (_lesson *x : lessons)
            lesson_free(x);
        // Still 0 when the test never added a movie folder, and then there is nothing to take out
        // of the path cache.
        if (moviepath)
            pathcache_fast_removefolder(path_getcache(), moviepath);
        qor::calendar::reset();
    }
    // The lesson's JSON gives the movie by file name alone, so the movie's folder has to be in the
    // path cache before the window looks for it. Returns false, having added nothing, when no test
    // movie could be made.
    bool use_movie() {
        if (qor::test::test_movie().empty())
            return false;
        // Cuts the path before its last slash: "/tmp/m/bars.ogg" gives "/tmp/m".
        const std::string dir = qor::test::test_movie().substr(0, qor::test::test_movie().rfind('/'));
        EXPECT_EQ(path_frompathname(dir.c_str(), &moviepath, nullptr), 0);
        if (!path_getcache())
            path_buildcache();
        EXPECT_EQ(pathcache_fast_addfolder(path_getcache(), moviepath), 0);
        return true;
    }
    // Writes the same file name on each call, so a later lesson replaces the earlier one on disk.
    // Each successful open adds one hold and one entry in lessons, which keeps the lesson_free
    // calls in TearDown equal in number to the holds taken here. Returns null, with nothing
    // recorded, when the lesson does not open.
    _lesson *lesson(const std::string &json) {
        temp.put("l.qorlesson", json);
        _lesson *x = lesson_open("l.qorlesson", folder, 0);
        if (x) {
            qor::lesson_hold(x);
            lessons.push_back(x);
        }
        return x;
    }
    // Returns null when the lesson gets no window. Otherwise the queue has been run once, so
    // callers find the first step already shown.
    _lessonwindow *window(_lesson *l) {
        object *w = qor::lessonwindow_new(l, ownerview);
        if (w)
            sched_dequeue(); // the first step is shown from the main queue
        return reinterpret_cast<_lessonwindow *>(w);
    }
    // Step 0 runs from 0 to 1000 ms and step 1 from 1000 ms to the movie's end. No step gives an
    // end of its own, so the times in the tests below follow from these two starts and the movie's
    // length of about 2000 ms.
    _lessonwindow *movie_window() {
        _lesson *l = lesson(R"({"metadata": {"title": "Bars", "description": "Colour bars"},
            "files": {"start_patcher": "s.qorpat", "movie": "bars.ogg"},
            "steps": [{"start": 0, "description": "first", "comment": "look"},
                      {"start": 1000, "description": "second", "comment": "again"}]})");
        return l ? window(l) : nullptr;
    }
    // The movie's place as the window reads it on its next update.
    void at(_lessonwindow *x, double ms) {
        atom a;
        // The movie box takes its place as a fraction of the whole: 500 ms of 2000 is 0.25. The
        // window must already know a duration above zero.
        atom_setfloat(&a, ms / x->duration);
        object_method_typed(x->content, sym("pos"), 1, &a, nullptr);
        qor::lessonwindow_update(x);
    }
    TempFolder temp{"qor_lessonwindow"};
    int16_t folder = 0, moviepath = 0;
    object *workpatcher = nullptr, *ownerview = nullptr;
    std::vector<_lesson *> lessons;
    qor::test::MessageThreadForTest message_thread;
};

// Both times are cut down to whole seconds, not rounded: 61500 ms is 61 s, shown as 01:01, and
// 59999 ms stays at 00:59. Minutes do not roll over into hours, so 3600000 ms reads 60:00.
TEST(LessonWindowTime, TheTimeTextIsWholeMinutesAndSeconds) {
    EXPECT_EQ(qor::lessonwindow_timetext(61500, 125000), "01:01 / 02:05");
    EXPECT_EQ(qor::lessonwindow_timetext(0, 100), "00:00 / 00:00");
    EXPECT_EQ(qor::lessonwindow_timetext(59999, 3600000), "00:59 / 60:00");
}

// The knob's centre travels width - 7 pixels, so the value is (x - 3.5) / (width - 7) held between
// 0 and 1. At width 107, x = 53.5 gives 50 / 100 = 0.5. At width 7 no travel is left, and the
// expected value is 0 instead of the result of a division by zero.
TEST(LessonWindowScrubber, TheKnobRidesThreeAndAHalfPixelsInsideEitherEnd) {
    const struct {
        double x, width, value;
    } cases[] = {{3.5, 107, 0}, {0, 107, 0}, {-4, 107, 0}, {53.5, 107, 0.5}, {103.5, 107, 1}, {200, 107, 1},
                 {3, 7, 0}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(qor::scrubber_valueat(c.x, c.width), c.value) << c.x << " of " << c.width;
}

TEST_F(LessonWindow, AMovieLessonStartsInItsIntroductionWithItsBoxesAndTheLastStepEndingWithTheMovie) {
    if (!use_movie())
        GTEST_SKIP() << "GStreamer cannot make the test movie here";
    _lessonwindow *x = movie_window();
    ASSERT_NE(x, nullptr);
    for (object *box : {x->titlebox, x->rangebar, x->scrubber, x->prevbutton, x->nextbutton, x->playbutton,
                        x->replaybutton, x->content, x->stepcounter, x->steptext, x->timedisplay})
        EXPECT_NE(box, nullptr);
    EXPECT_NEAR(x->duration, 2000, 34);
    // The last step stops one millisecond short of the movie's end, at 1999 for a movie of exactly
    // 2000 ms.
    EXPECT_DOUBLE_EQ(x->lessonobj->steps[1].stop, x->duration - 1);
    EXPECT_EQ(x->intro, 1);
    EXPECT_EQ(text_of(x->titlebox), "Colour bars");
    EXPECT_EQ(text_of(x->stepcounter), "Click the \xE2\x96\xB6 Buton to Start the Lesson");
    EXPECT_EQ(text_of(x->steptext), "");
    EXPECT_EQ(text_of(x->timedisplay), "00:00 / 00:02");
    // Nothing to go back to; a next step to go to.
    EXPECT_EQ(object_attr_getlong(x->prevbutton, sym("ignoreclick")), 1);
    EXPECT_EQ(object_attr_getlong(x->nextbutton, sym("ignoreclick")), 0);
    // The introduction's panel is open.
    ASSERT_NE(x->desc, nullptr);
    // The panel carries the step it was opened for, and -1 stands for the introduction.
    EXPECT_EQ(object_attr_getlong(x->desc, sym("step")), -1);
    EXPECT_EQ(x->lessonobj->window, nullptr) << "only the lesson's own work patcher sets it";
    void *kept = nullptr;
    // The work patcher keeps the window's view under this key, so the view can be found from the
    // patcher alone.
    EXPECT_EQ(object_obex_lookup(workpatcher, sym("##lessonview##"), &kept), QERR_NONE);
    EXPECT_EQ(kept, x->view);
}

TEST_F(LessonWindow, TheTransportMovesBetweenStepsAsATableSays) {
    if (!use_movie())
        GTEST_SKIP() << "GStreamer cannot make the test movie here";
    enum Act { Prev, Play, Next, Seek };
    // Each step lasts about 1000 ms, so the quarter that decides "previous" is about 250 ms. At
    // 1500 the movie is 500 ms into step 1, which restarts it at 1000; at 1150 it is only 150 ms
    // in, which goes back to step 0. A seek takes a fraction of the movie: 0.75 of 2000 is 1500,
    // inside step 1.
    const struct {
        const char *what;
        qlong step;
        double time; // where the movie is before the act
        Act act;
        double seek;
        qlong step_after;
        double pos_after; // the movie's place after, -1: not checked
    } cases[] = {
        {"previous past a quarter restarts the step", 1, 1500, Prev, 0, 1, 1000},
        {"previous before a quarter goes back a step", 1, 1150, Prev, 0, 0, 0},
        {"previous on the first step near its start stays", 0, 100, Prev, 0, 0, -1},
        {"play at a step's end goes on to the next", 0, 1000, Play, 0, 1, 1000},
        {"play past a step's end goes on to the next", 0, 1200, Play, 0, 1, 1000},
        {"next moves on", 0, 300, Next, 0, 1, 1000},
        {"next on the last step stays", 1, 1300, Next, 0, 1, 1000},
        {"a seek finds the step holding the time", 0, 0, Seek, 0.75, 1, 1500},
        {"a seek back finds the first", 1, 1500, Seek, 0.25, 0, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        _lessonwindow *x = movie_window();
        ASSERT_NE(x, nullptr);
        // Puts the window straight into the row's starting state, out of the introduction and in
        // the wanted step, before at() updates it with the row's time.
        x->intro = 0;
        x->step = c.step;
        at(x, c.time);
        switch (c.act) {
        case Prev:
            qor::lessonwindow_prev(x);
            break;
        case Play:
            qor::lessonwindow_playpause(x);
            break;
        case Next:
            qor::lessonwindow_next(x, 0);
            break;
        case Seek:
            qor::lessonwindow_seek(x, c.seek);
            break;
        }
        EXPECT_EQ(x->step, c.step_after);
        if (c.pos_after >= 0) {
            // The act moves the movie, but currenttime is only compared after a further update has
            // read the new place. The tolerance allows for a movie that does not land on the exact
            // millisecond.
            qor::lessonwindow_update(x);
            EXPECT_NEAR(x->currenttime, c.pos_after, 40);
        }
        // Some rows leave the movie playing. It is paused and its window freed here, so the next
        // row starts with a new window on the same owner view.
        object_method(x->content, sym("pause"));
        object_free(x);
    }
}

TEST_F(LessonWindow, AutostopPausesAtAStepsEndAndWithoutItTheNextStepBecomesCurrent) {
    if (!use_movie())
        GTEST_SKIP() << "GStreamer cannot make the test movie here";
    for (const bool autostop : {true, false}) {
        SCOPED_TRACE(autostop ? "autostop on" : "autostop off");
        _lessonwindow *x = movie_window();
        ASSERT_NE(x, nullptr);
        x->autostop = autostop ? 1 : 0;
        qor::lessonwindow_playpause(x); // plays from the introduction
        EXPECT_EQ(x->intro, 0);
        // 1050 is 50 ms past the end of step 0, while the window still counts step 0 as current.
        at(x, 1050);
        // The tick has to find a playing movie; with a paused one the autostop case would pass
        // without anything having been stopped.
        ASSERT_EQ(x->playing, 1);
        qor::lessonwindow_qfn(x);
        // Starts at -1, which matches neither expected value, so a movie box that did not answer
        // would fail both cases.
        qlong playing = -1, unused = 0;
        double position = 0;
        object_method(x->content, sym("getplaystate"), &playing, &position, &unused);
        EXPECT_EQ(playing, autostop ? 0 : 1);
        EXPECT_EQ(x->step, autostop ? 0 : 1);
        object_method(x->content, sym("pause"));
        object_free(x);
    }
}

TEST_F(LessonWindow, TheMuteFollowsPlayingAndTheTimeIsShownOnlyWhenItChanges) {
    if (!use_movie())
        GTEST_SKIP() << "GStreamer cannot make the test movie here";
    _lessonwindow *x = movie_window();
    ASSERT_NE(x, nullptr);
    // Reads the flag kept on the owner's view, not on the lesson window. The -1 shows through if
    // no flag was ever stored.
    auto muted = [this] {
        qlong flag = -1;
        object_obex_lookuplong(ownerview, sym("audiomute"), &flag);
        return flag;
    };
    EXPECT_EQ(muted(), 0);
    qor::lessonwindow_playpause(x);
    EXPECT_EQ(muted(), 1) << "muted as soon as play is pressed";
    // The pause alone is not checked for its effect on the mute; the update inside at() is what
    // sees the movie standing still and lifts it.
    object_method(x->content, sym("pause"));
    at(x, 500);
    EXPECT_EQ(muted(), 0);
    EXPECT_EQ(text_of(x->timedisplay), "00:00 / 00:02");
    double value = -1;
    object_method(x->scrubber, sym("getvalue"), &value);
    // 500 ms of about 2000 puts the scrubber at a quarter.
    EXPECT_NEAR(value, 0.25, 0.02);
    // An idle update leaves the shown time as it was.
    object_attr_setsym(x->timedisplay, sym("text"), sym("untouched"));
    qor::lessonwindow_update(x);
    EXPECT_EQ(text_of(x->timedisplay), "untouched");
}

TEST_F(LessonWindow, ReachingTheLastStepRecordsCompletionOncePerWindow) {
    if (!use_movie())
        GTEST_SKIP() << "GStreamer cannot make the test movie here";
    _lessonwindow *x = movie_window();
    ASSERT_NE(x, nullptr);
    x->intro = 0;
    qor::lessonwindow_next(x, 0);
    EXPECT_EQ(x->completed, 1);
    // Asks the lesson, not the window, so this shows that completion was passed on and not just
    // flagged in the window's own field.
    qlong state = -1;
    lesson_status(x->lessonobj, nullptr, &state);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(text_of(x->stepcounter), "Step 2 / 2");
    EXPECT_EQ(text_of(x->steptext), "again");
    EXPECT_EQ(object_attr_getlong(x->nextbutton, sym("ignoreclick")), 1);
    EXPECT_EQ(object_attr_getlong(x->prevbutton, sym("ignoreclick")), 0);
    // Near the movie's end the completion panel opens.
    at(x, 1950);
    // The completion panel depends on the time as well as the step, so the step's display is
    // refreshed again once the movie stands at 1950.
    qor::lessonwindow_updateforstep(x);
    ASSERT_NE(x->desc, nullptr);
    // 1000 marks the completion panel, as -1 marks the introduction's.
    EXPECT_EQ(object_attr_getlong(x->desc, sym("step")), 1000);
}

TEST_F(LessonWindow, AScrubPausesSeeksAndResumesWhatPlayed) {
    if (!use_movie())
        GTEST_SKIP() << "GStreamer cannot make the test movie here";
    _lessonwindow *x = movie_window();
    ASSERT_NE(x, nullptr);
    qor::lessonwindow_playpause(x);
    qor::lessonwindow_update(x);
    // The movie must be known to play before the scrub starts, since the release resumes only what
    // was playing at the press.
    ASSERT_EQ(x->playing, 1);
    atom v;
    atom_setfloat(&v, 0.8);
    // The scrubber gets its value before the press is reported, because lessonwindow_scrub
    // receives only the name of the mouse event. 0.8 of 2000 ms is 1600, which lies in step 1.
    object_method_typed(x->scrubber, sym("set"), 1, &v, nullptr);
    qor::lessonwindow_scrub(x, sym("mousedown"));
    qor::lessonwindow_update(x);
    EXPECT_EQ(x->playing, 0);
    EXPECT_EQ(x->step, 1);
    EXPECT_NEAR(x->currenttime, 1600, 40);
    // The release brings playing back; the updates before and after it show the paused and the
    // resumed state.
    qor::lessonwindow_scrub(x, sym("mouseup"));
    qor::lessonwindow_update(x);
    EXPECT_EQ(x->playing, 1);
    object_method(x->content, sym("pause"));
}

TEST_F(LessonWindow, APageLessonLoadsOnlyPagesInsideItsContentFolder) {
    std::filesystem::create_directories(temp.full("content"));
    temp.put("content/intro.html", "<p>hi</p>");
    PostCapture posts;
    // The first step points at the lesson file itself, one level above the content folder. That
    // file exists, so the refusal comes from where it lies and not from a missing page.
    _lesson *l = lesson(R"({"files": {"start_patcher": "s.qorpat", "html": "content", "htmlintro": "intro.html"},
        "steps": [{"name": "../l.qorlesson"}, {"name": "intro.html"}]})");
    ASSERT_NE(l, nullptr);
    _lessonwindow *x = window(l);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->scrubber, nullptr);
    EXPECT_EQ(x->playbutton, nullptr);
    // With no movie to measure, a page lesson has a fixed duration.
    EXPECT_DOUBLE_EQ(x->duration, 100);
    EXPECT_EQ(x->desc, nullptr) << "page lessons have no panels";
    // Next in the introduction of a page lesson only starts it.
    qor::lessonwindow_next(x, 0);
    EXPECT_EQ(x->intro, 0);
    EXPECT_EQ(x->step, 0);
    // Step 0 became current even though its page was refused; the refusal shows up only as a
    // posted message.
    EXPECT_TRUE(posts.contains("lesson l.qorlesson: page ../l.qorlesson lies outside its content folder"));
}

TEST_F(LessonWindow, TheWindowEndsWithItsWorkPatcherAndTheLessonIsNoLongerInProgress) {
    _lesson *l = lesson(R"({"files": {"start_patcher": "s.qorpat", "html": "content"}, "steps": [{"name": "a"}]})");
    ASSERT_NE(l, nullptr);
    _lessonwindow *x = window(l);
    ASSERT_NE(x, nullptr);
    // Links the lesson to this window and patcher by hand, as the lesson's own work patcher would,
    // so that the end of the window has something to clear.
    l->window = &x->ob;
    l->workpatcher = workpatcher;
    l->workview = ownerview;
    // Counted while the window exists, so the number includes the window's own hold.
    const qlong held = l->holders;
    object_free(workpatcher);
    // Keeps TearDown from freeing the patcher a second time.
    workpatcher = nullptr;
    EXPECT_EQ(l->window, nullptr);
    EXPECT_EQ(l->workpatcher, nullptr);
    EXPECT_EQ(l->holders, held - 1) << "the window let go of its lesson";
}

// Such a lesson still opens; it is the window that is refused, with a null result and nothing for
// the caller to free.
TEST_F(LessonWindow, ALessonWithoutStepsGetsNoWindow) {
    _lesson *l = lesson(R"({"files": {"start_patcher": "s.qorpat"}})");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(qor::lessonwindow_new(l, ownerview), nullptr);
}

} // namespace
