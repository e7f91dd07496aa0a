// Find in a patcher view, with a find bar that records what the view puts
// into it: a burst of text changes makes one search, the result texts
// count the boxes found and the subpatchers with matches, Next and Prev
// step through the boxes with wrapping, and a
// locked view searches only through a master that agrees to show the bar.
#include "tests/patcher/patcher_fixture.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/view_hooks.h"
#include "support/headless_view.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/qelem.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// What the view put into the bar.
struct Bar {
    std::string text;
    // Passed through unchanged in both directions by the flag hooks, so a test can read back
    // exactly what the view sent.
    unsigned long flags = 4; // scripting names
    std::string result1, result2;
    // Goes up once for each write of the first result text, which is how the tests count searches.
    int results_set = 0;
    bool enabled = false;
    bool visible = false;
    bool selectall = false;
    object *master = nullptr;
};
// The hook lambdas capture nothing and find the current bar here. They do not check it, so it must
// be set for as long as they are installed.
Bar *g_bar = nullptr;

// Routes the view's calls about its find bar into g_bar. The component argument is ignored, so
// views of different frames share the one record.
void install_bar(qor::ViewHooks &h) {
    h.frame_find_visible = [](juce::Component *) { return g_bar->visible; };
    h.frame_set_find_visible = [](juce::Component *, bool visible, bool selectall) {
        g_bar->visible = visible;
        g_bar->selectall = selectall;
    };
    h.frame_set_find_master = [](juce::Component *, object *master) { g_bar->master = master; };
    h.frame_find_text = [](juce::Component *) {
        // The caller gets a copy of its own and releases it with sysmem_freeptr. The extra byte is
        // for the terminating zero.
        auto *copy = static_cast<char *>(sysmem_newptr(qlong(g_bar->text.size() + 1)));
        std::memcpy(copy, g_bar->text.c_str(), g_bar->text.size() + 1);
        return copy;
    };
    h.frame_set_find_text = [](juce::Component *, const char *text) { g_bar->text = text; };
    h.frame_find_flags = [](juce::Component *) { return g_bar->flags; };
    h.frame_set_find_flags = [](juce::Component *, unsigned long flags) { g_bar->flags = flags; };
    h.frame_set_find_result = [](juce::Component *, int which, const char *text) {
        (which == 1 ? g_bar->result1 : g_bar->result2) = text;
        // Only the first text counts, so a search that writes both texts adds one and not two.
        g_bar->results_set += which == 1;
    };
    h.frame_set_find_enablement = [](juce::Component *, bool on) { g_bar->enabled = on; };
}

// A locked view's stand-in master: answers "showfind" with its flag.
struct Master {
    object ob;
    qlong agrees;
};
// Answers through the pointer, not through the return value; the view reads the flag to decide
// whether the bar may be shown.
void *master_showfind(Master *x, qlong *show) {
    *show = x->agrees;
    return nullptr;
}
// Returning null reads as 0, so a bar opened through this master comes up without Select All.
void *master_selectall(Master *) { return nullptr; }
// Both methods take raw pointers or no arguments, hence ATOM_CANT: they are called from code and
// not by typed messages.
qorclass *master_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("find_test_master", nullptr, nullptr, sizeof(Master), nullptr, 0);
        class_addmethod(k, M(master_showfind), "showfind", ATOM_CANT, 0);
        class_addmethod(k, M(master_selectall), "find_enableselectall", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// Fixture with one patcher, an unlocked view on it, and the recording bar in place of a real one.
// A search runs from the queue: a message to the view schedules it, and nothing reaches the bar
// until sysqelem_dequeue() runs. search() does both steps.
class PatcherViewFind : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        // The whole hook table is copied before being overwritten, so TearDown can put it back for
        // other tests.
        saved_ = qor::view_hooks();
        install_bar(qor::view_hooks());
        g_bar = &bar_;
        top_ = patcher();
        v_ = headless_view(top_);
        x_ = reinterpret_cast<patcherview *>(v_);
        // The view's own frame: its find bar is the recorded one above.
        x_->v_frame = new juce::Component;
        patcherview_set_locked(v_, 0);
        // Runs what making and unlocking the view may have queued, so each test starts with an
        // empty queue and its count of searches is its own.
        sysqelem_dequeue();
    }
    void TearDown() override {
        // The view goes before the masters, because its "findmaster" may still refer to one of
        // them, and while the hooks and the bar are still in place.
        object_free(v_);
        for (object *m : masters_)
            object_free(m);
        // The hooks are put back before g_bar becomes null, as the recording ones would
        // dereference it.
        qor::view_hooks() = saved_;
        g_bar = nullptr;
        PatcherTest::TearDown();
    }
    // Adds a box whose scripting name is the text to be found. With a sub given, the box holds
    // that patcher.
    object *named(object *p, const char *name, object *sub = nullptr) {
        TestBox *b = box(p, sub);
        jbox_set_varname(&b->b.b_ob, gensym(name));
        return &b->b.b_ob;
    }
    // A subpatcher of the top patcher holding n boxes that match.
    void subpatcher_with(int n, const char *name) {
        // The holding box gets the bare name, such as "a", which does not match "metro", so it
        // adds nothing to the top patcher's count. Its contents do match: n = 2 makes "metro in
        // a0" and "metro in a1".
        object *sub = subpatcher(top_);
        named(top_, name, sub);
        for (int i = 0; i < n; i++)
            named(sub, (std::string("metro in ") + name + std::to_string(i)).c_str());
    }
    // On return the search has run, and its results are in both the bar and the view's record.
    void search(const char *text) {
        bar_.text = text;
        object_method(v_, gensym("findtextchanged"));
        sysqelem_dequeue();
    }
    // The fixture keeps the master and frees it in TearDown, since the view may refer to it until
    // then.
    Master *master(qlong agrees) {
        auto *m = static_cast<Master *>(object_alloc(master_class()));
        m->agrees = agrees;
        masters_.push_back(&m->ob);
        return m;
    }

    MessageThreadForTest message_thread_;
    qor::ViewHooks saved_;
    Bar bar_;
    object *top_ = nullptr;
    object *v_ = nullptr;
    patcherview *x_ = nullptr;
    std::vector<object *> masters_;
};

TEST_F(PatcherViewFind, ABurstOfTextChangesSearchesOnce) {
    named(top_, "metro");
    bar_.text = "metro";
    // Both messages ask for the same queued search, so the five calls collapse into one.
    for (int i = 0; i < 5; i++)
        object_method(v_, gensym(i % 2 ? "updatefind" : "findtextchanged"));
    EXPECT_EQ(bar_.results_set, 0) << "not before the queue runs";
    sysqelem_dequeue();
    EXPECT_EQ(bar_.results_set, 1);
    EXPECT_EQ(bar_.result1, "1 match");
}

TEST_F(PatcherViewFind, TheResultTextsCountBoxesAndSubpatchers) {
    // The second text changes its meaning with the number of subpatchers. With one it counts the
    // boxes inside, here 2; with several it counts the subpatchers, so 1 and 4 boxes in two of
    // them read as 2.
    struct Case {
        int top, sub_a, sub_b;
        const char *result1, *result2;
    } cases[] = {
        {1, 2, 0, "1 match", "(2 in a subpatcher)"},
        {3, 1, 4, "3 matches", "(2 subpatchers have matches)"},
        {0, 0, 0, "0 matches", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result1);
        object *p = patcher();
        object *v = headless_view(p);
        auto *x = reinterpret_cast<patcherview *>(v);
        x->v_frame = new juce::Component;
        patcherview_set_locked(v, 0);
        // The helpers build into top_, so this case's patcher takes its place for a moment and the
        // fixture's own comes back once the boxes are made.
        std::swap(top_, p);
        for (int i = 0; i < c.top; i++)
            named(top_, ("metro " + std::to_string(i)).c_str());
        if (c.sub_a)
            subpatcher_with(c.sub_a, "a");
        if (c.sub_b)
            subpatcher_with(c.sub_b, "b");
        std::swap(top_, p);
        // Clears what the previous case left, such as a second result text that this case might
        // not overwrite.
        bar_ = Bar{};
        bar_.text = "metro";
        // Sent to this case's view by hand, because search() would address the fixture's view.
        object_method(v, gensym("findtextchanged"));
        sysqelem_dequeue();
        EXPECT_EQ(bar_.result1, c.result1);
        EXPECT_EQ(bar_.result2, c.result2);
        // Only matches in the top patcher switch the buttons on and count in v_findcount, since
        // those are the ones Next and Prev can step through.
        EXPECT_EQ(bar_.enabled, c.top != 0);
        EXPECT_EQ(x->v_findcount, c.top);
        object_free(v);
    }
}

// The selection each step makes shows on a real canvas (the window
// test); here the index it steps through.
TEST_F(PatcherViewFind, NextAndPrevStepWithWrapping) {
    for (const char *name : {"metro 1", "metro 2", "metro 3", "other"})
        named(top_, name);
    search("metro");
    ASSERT_EQ(x_->v_findcount, 3);
    // -1 means that nothing has been stepped to yet, so the first Next lands on 0.
    ASSERT_EQ(x_->v_findindex, -1);
    // With three results the index runs from -1 to 0, back past the start to 2, forward past the
    // end to 0, then to 1 and back to 0.
    struct Step {
        const char *button;
        qlong index;
    } steps[] = {{"findnextclicked", 0}, {"findprevclicked", 2}, {"findnextclicked", 0},
                 {"findnextclicked", 1}, {"findprevclicked", 0}};
    for (const Step &st : steps) {
        object_method(v_, gensym(st.button));
        EXPECT_EQ(x_->v_findindex, st.index) << st.button;
    }
}

TEST_F(PatcherViewFind, WithoutResultsNextGoesToZero) {
    search("nothing like it");
    EXPECT_EQ(x_->v_findcount, 0);
    // With no results there is nothing to wrap around: Next takes the index from -1 to 0 and Prev
    // takes it back.
    object_method(v_, gensym("findnextclicked"));
    EXPECT_EQ(x_->v_findindex, 0);
    object_method(v_, gensym("findprevclicked"));
    EXPECT_EQ(x_->v_findindex, -1);
    // No expectation follows; the call only has to get through with an empty result list.
    object_method(v_, gensym("findselectallclicked"));
}

// The view holds the boxes themselves, and clearing frees them.
TEST_F(PatcherViewFind, ResultsAreBoxesOfThePatcher) {
    // The order of the results is left open, so either box is accepted at each place.
    object *b[2] = {named(top_, "metro 1"), named(top_, "metro 2")};
    search("metro");
    ASSERT_EQ(x_->v_findcount, 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(atom_gettype(x_->v_findresults + i), ATOM_OBJ);
        object *found = static_cast<object *>(atom_getobj(x_->v_findresults + i));
        EXPECT_TRUE(found == b[0] || found == b[1]);
    }
    patcherview_clearsearchresults(x_);
    EXPECT_EQ(x_->v_findcount, 0);
    EXPECT_EQ(x_->v_findresults, nullptr);
    // Stepping after the results are gone must not read the freed array; it behaves as after a
    // search that found nothing.
    object_method(v_, gensym("findnextclicked"));
    EXPECT_EQ(x_->v_findindex, 0);
}

// Return searches again and tints the results found, one box at a time:
// the last tint is the last box's.
TEST_F(PatcherViewFind, ReturnTintsEachResultAndSearchesAgain) {
    named(top_, "metro 1");
    named(top_, "metro 2");
    search("metro");
    // The search above has already been counted, so the one caused by Return is measured from
    // here.
    const int searches = bar_.results_set;
    ASSERT_NE(x_->v_tinged, nullptr);
    ASSERT_EQ(x_->v_findcount, 2);
    // Fetched before the key is sent, because the search it causes may replace the result array.
    object *last = static_cast<object *>(atom_getobj(x_->v_findresults + 1));
    object_method(v_, gensym("findreturnkeypressed"));
    // Each tint takes the place of the one before, so after going through both results the list
    // holds one box.
    EXPECT_EQ(*x_->v_tinged, std::vector<object *>{last});
    sysqelem_dequeue();
    EXPECT_EQ(bar_.results_set, searches + 1);
}

TEST_F(PatcherViewFind, OpeningShowsTheBarWithTheViewAsMasterAndDoneHidesIt) {
    patcherview_find(x_);
    EXPECT_TRUE(bar_.visible);
    EXPECT_TRUE(bar_.selectall);
    EXPECT_EQ(bar_.master, v_);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(v_, gensym("find_active"))), 1);
    object_method(v_, gensym("finddoneclicked"));
    EXPECT_FALSE(bar_.visible);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(v_, gensym("find_active"))), 0);
    // "executefind" opens the bar with its text and searches.
    named(top_, "metro");
    // The bar was hidden just above, so its being visible again is the work of this message. The
    // text is in place at once, while the result has to wait for the queue.
    object_method(v_, gensym("executefind"), const_cast<char *>("metro"));
    EXPECT_TRUE(bar_.visible);
    EXPECT_EQ(bar_.text, "metro");
    sysqelem_dequeue();
    EXPECT_EQ(bar_.result1, "1 match");
    // The pass-throughs.
    char *text = nullptr;
    object_method(v_, gensym("getfindtext"), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "metro");
    // The text handed out is a copy that the caller has to free.
    sysmem_freeptr(text);
    // The flags travel by value in a pointer-sized argument, whereas the getter below writes
    // through a pointer.
    object_method(v_, gensym("setfindflags"), reinterpret_cast<void *>(0x10004));
    unsigned long flags = 0;
    object_method(v_, gensym("getfindflags"), &flags);
    EXPECT_EQ(flags, 0x10004ul);
    object_method(v_, gensym("setfindresult2text"), const_cast<char *>("two"));
    EXPECT_EQ(bar_.result2, "two");
}

TEST_F(PatcherViewFind, ALockedViewSearchesOnlyThroughAMasterThatAgrees) {
    named(top_, "metro");
    // Written straight into the record, so nothing the setter does besides has a part in the
    // outcome.
    x_->v_locked = 1;
    struct Case {
        const char *name;
        qlong master; // -1 none, else whether it agrees
        bool shown;
    } cases[] = {{"no master", -1, false}, {"a master that refuses", 0, false},
                 {"a master that agrees", 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bar_ = Bar{};
        Master *m = c.master < 0 ? nullptr : master(c.master);
        // A null object clears the master left by the previous case.
        object_attr_setobj(v_, gensym("findmaster"), m ? &m->ob : nullptr);
        patcherview_find(x_);
        EXPECT_EQ(bar_.visible, c.shown);
        // m is dereferenced only when the bar should be shown, and the one such row has a master.
        EXPECT_EQ(bar_.master, c.shown ? &m->ob : nullptr);
        EXPECT_EQ(bar_.selectall, false) << "the master answers no Select All";
        EXPECT_EQ(reinterpret_cast<qlong>(object_method(v_, gensym("find_active"))), c.shown);
        // The view itself never searches nor takes text while locked.
        object_method(v_, gensym("executefind"), const_cast<char *>("metro"));
        // search() puts the text into the bar itself; what counts is that the locked view does not
        // act on the message, even when its master agreed to show the bar.
        search("metro");
        EXPECT_EQ(bar_.results_set, 0);
        EXPECT_EQ(x_->v_findcount, 0);
        object_method(v_, gensym("finddoneclicked"));
    }
}

// A view without a frame (a box's) has no bar: nothing shows, every
// getter leaves its output alone.
TEST_F(PatcherViewFind, WithoutAFrameNothingHappens) {
    // Deleted and then set to null, so the view is left without a frame and not with the address
    // of a deleted one.
    delete x_->v_frame;
    x_->v_frame = nullptr;
    patcherview_find(x_);
    EXPECT_FALSE(bar_.visible);
    char *text = nullptr;
    object_method(v_, gensym("getfindtext"), &text);
    EXPECT_EQ(text, nullptr);
    // An arbitrary start value: finding it unchanged shows that the getter did not write.
    unsigned long flags = 7;
    object_method(v_, gensym("getfindflags"), &flags);
    EXPECT_EQ(flags, 7ul);
    // Without a bar the answer is 1, so Select All counts as allowed unless a master says
    // otherwise.
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(v_, gensym("find_enableselectall"))), 1);
}

} // namespace
