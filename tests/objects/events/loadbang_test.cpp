/*
** tests/objects/events/loadbang_test.cpp
** Load bangs over real documents opened by the loader: every "loadbang"
** of a nesting three subpatchers deep with an abstraction bangs once,
** innermost first; a queued patcher freed before the drain gets none; a
** load started by a load bang is drained next by the running drain,
** before the older patchers; a patcher queued twice is banged once; and
** command with shift held keeps "loadbang" silent where a double-click
** still bangs.
*/
#include "tests/objects/events/events_fixture.h"

#include "core/messaging/dispatch.h"
#include "support/held_keys.h"
#include "support/post_capture.h"

#include "runtime/startup/startup_internal.h"

#include "qor/application.h"
#include "qor/eventcontext.h"
#include "qor/loadbang.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/scheduler.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

using namespace qor::test;
using namespace qor::test::events;
using Heard = std::vector<std::string>;

class Loadbang : public EventsTest {};

TEST_F(Loadbang, EveryObjectOfANestingBangsOnceInnermostFirst) {
    Patch abstraction;
    abstraction.heard_by("loadbang", "abstraction");
    put("evtest_abs.qorpat", abstraction);
    Patch three;
    three.heard_by("loadbang", "three");
    three.add("evtest_abs");
    Patch two;
    two.heard_by("loadbang", "two");
    two.add("p three", &three);
    Patch one;
    one.add("p two", &two);
    one.heard_by("loadbang", "one");
    Patch top;
    top.heard_by("loadbang", "top");
    top.add("p one", &one);

    object *p = load("nesting.qorpat", top);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heard(), (Heard{"abstraction", "three", "two", "one", "top"}));
    EXPECT_FALSE(qor::loadbang_isqueued(p));

    // The same nesting made by a box outside a load is drained from the
    // queue instead, in the same order.
    heard().clear();
    put("evtest_nesting.qorpat", top);
    object *host = load("host.qorpat", Patch());
    ASSERT_NE(host, nullptr);
    object *box = make_object_box(host, "evtest_nesting");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(jpatcher_is_patcher(jbox_get_object(box)));
    EXPECT_EQ(heard(), (Heard{"abstraction", "three", "two", "one", "top"}));
}

TEST_F(Loadbang, AQueuedPatcherFreedBeforeTheDrainGetsNone) {
    for (const char *name : {"evtest_a", "evtest_b", "evtest_c"}) {
        Patch patch;
        patch.heard_by("loadbang", name + 7);
        put(std::string(name) + ".qorpat", patch);
    }
    object *host = load("host.qorpat", Patch());
    ASSERT_NE(host, nullptr);
    // Held, as a script making several boxes holds them.
    loadbang_suspend();
    object *a = make_object_box(host, "evtest_a");
    object *b = make_object_box(host, "evtest_b");
    object *c = make_object_box(host, "evtest_c");
    ASSERT_TRUE(a && b && c);
    object *freed = jbox_get_object(b);
    ASSERT_TRUE(qor::loadbang_isqueued(freed));
    jpatcher_deleteobj(host, b);
    EXPECT_FALSE(qor::loadbang_isqueued(freed));
    EXPECT_TRUE(heard().empty());
    loadbang_resume();
    EXPECT_EQ(heard(), (Heard{"c", "a"})) << "newest first, the freed one left out";
}

TEST_F(Loadbang, ALoadStartedByALoadBangIsDrainedNextBeforeTheOlderOnes) {
    Patch late;
    late.heard_by("loadbang", "late");
    put("evtest_late.qorpat", late);
    Patch old;
    old.heard_by("loadbang", "old");
    put("evtest_old.qorpat", old);
    // The newer abstraction's load bang starts a load while its own
    // patcher is still being banged.
    Patch inner;
    inner.heard_by("loadbang", "inner");
    Patch newer;
    newer.heard_by("loadbang", "newer");
    newer.wire(newer.add("loadbang"), 0, newer.add("evtest_spawn evtest_late"), 0);
    newer.add("p inner", &inner);
    put("evtest_newer.qorpat", newer);

    object *host = load("host.qorpat", Patch());
    ASSERT_NE(host, nullptr);
    loadbang_suspend();
    ASSERT_NE(make_object_box(host, "evtest_old"), nullptr);
    ASSERT_NE(make_object_box(host, "evtest_newer"), nullptr);
    EXPECT_TRUE(heard().empty());
    loadbang_resume();
    // The late abstraction waits for its turn rather than being banged by
    // its own box or by a second drain inside the first.
    EXPECT_EQ(heard(), (Heard{"inner", "spawn evtest_late", "newer", "late", "old"}));
}

// The application's messages nest as the queue's own calls do: boxes made
// while held are banged at the outermost resume, newest first.
TEST_F(Loadbang, TheApplicationsSuspendAndResumeMessagesHoldTheBangs) {
    for (const char *name : {"evtest_first", "evtest_second"}) {
        Patch patch;
        patch.heard_by("loadbang", name + 7);
        put(std::string(name) + ".qorpat", patch);
    }
    object *host = load("host.qorpat", Patch());
    ASSERT_NE(host, nullptr);
    object *app = qor::application_object_init();
    ASSERT_NE(app, nullptr);
    auto send = [app](const char *message) {
        atom rv{};
        EXPECT_EQ(object_method_typed(app, gensym(message), 0, nullptr, &rv), QERR_NONE);
    };
    send("loadbangsuspend");
    send("loadbangsuspend");
    ASSERT_NE(make_object_box(host, "evtest_first"), nullptr);
    send("loadbangresume");
    ASSERT_NE(make_object_box(host, "evtest_second"), nullptr);
    EXPECT_TRUE(heard().empty()) << "still held once";
    send("loadbangresume");
    EXPECT_EQ(heard(), (Heard{"second", "first"}));
}

// Outside a drain too: an abstraction made by a document's load bang is
// banged when its box is complete, and by nothing else.
TEST_F(Loadbang, AnAbstractionMadeByADocumentsLoadBangIsBangedOnce) {
    Patch late;
    late.heard_by("loadbang", "late");
    put("evtest_late.qorpat", late);
    Patch patch;
    patch.heard_by("loadbang", "document");
    patch.wire(patch.add("loadbang"), 0, patch.add("evtest_spawn evtest_late"), 0);
    object *p = load("spawning.qorpat", patch);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heard(), (Heard{"spawn evtest_late", "late", "document"}));
}

// The exported queue: a patcher queued twice keeps its first place and
// is banged once (a chain through the patchers would have linked it to
// itself), what is no patcher is refused, a drain asked for inside a
// drain returns at once, and an empty queue drains to nothing.
TEST_F(Loadbang, TheExportedQueueBangsEachPatcherOnceInOneDrain) {
    Patch first;
    first.heard_by("loadbang", "first");
    object *p = load("first.qorpat", first);
    Patch second;
    second.heard_by("loadbang", "second");
    // Banged before the recorder beside it: the newest box goes first.
    second.wire(second.add("loadbang"), 0, second.add("evtest_drain"), 0);
    object *q = load("second.qorpat", second);
    ASSERT_TRUE(p && q);
    heard().clear();
    sched_dequeue(); // another pass of the main queue: each may bang again

    loadbang_queueobject(p);
    loadbang_queueobject(q);
    loadbang_queueobject(p);
    object *recorder = object_in(p, 2);
    loadbang_queueobject(recorder);
    loadbang_queueobject(nullptr);
    EXPECT_FALSE(qor::loadbang_isqueued(recorder));
    EXPECT_EQ(loadbang_dequeue(), 0);
    EXPECT_EQ(heard(), (Heard{"drain 0", "second", "first"}));
    EXPECT_FALSE(qor::loadbang_isqueued(p));
    EXPECT_FALSE(qor::loadbang_isqueued(q));
    heard().clear();
    EXPECT_EQ(loadbang_dequeue(), 0);
    EXPECT_TRUE(heard().empty());
}

// Each pass of a drain runs in a load-bang context whose object is the
// patcher at the head; a document the loader opens, in one of its own.
TEST_F(Loadbang, BangsRunInALoadBangContextOfTheHeadPatcher) {
    Patch inner;
    inner.heard_by("loadbang", "inner");
    Patch top;
    top.add("p inner", &inner);
    object *p = load("context.qorpat", top);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(last_context().object, p);
    sched_dequeue();
    last_context() = {};
    loadbang_queueobject(p);
    loadbang_dequeue();
    EXPECT_EQ(heard(), (Heard{"inner", "inner"}));
    EXPECT_EQ(last_context().kind, EVENTCONTEXT_LOADING);
    EXPECT_EQ(last_context().variant, EVENTCONTEXT_VARIANT_LOADBANG);
    EXPECT_EQ(last_context().object, p) << "the head, not the subpatcher banged";
    EXPECT_EQ(last_context().data, nullptr);
}

TEST_F(Loadbang, CommandAndShiftHeldKeepItSilentUnlessTheOptionSaysOtherwise) {
    using Keys = juce::ModifierKeys;
    Patch patch;
    patch.heard_by("loadbang", "lb");
    put("held.qorpat", patch);
    const char was = noloadbangdisable_get();
    struct Case {
        const char *why;
        int keys;
        char option;
        bool bangs;
    };
    const Case cases[] = {
        {"command and shift", Keys::commandModifier | Keys::shiftModifier, 0, false},
        {"command alone", Keys::commandModifier, 0, true},
        {"shift alone", Keys::shiftModifier, 0, true},
        {"no keys", 0, 0, true},
        {"command and shift with the option on", Keys::commandModifier | Keys::shiftModifier, 1,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        heard().clear();
        noloadbangdisable_set(c.option);
        object *p = nullptr;
        {
            HeldKeys held(c.keys);
            p = fileload("held.qorpat", path);
            ASSERT_NE(p, nullptr);
            made.push_back(p);
            EXPECT_EQ(heard(), c.bangs ? Heard{"lb"} : Heard{});
            // A double-click and "bang" bang whatever keys are held.
            heard().clear();
            object *box = box_of(p, 1);
            auto dblclick = qor::function_cast<void (*)(object *, object *, qpt, qlong)>(
                zgetfn(box, gensym("mousedoubleclick")));
            ASSERT_NE(dblclick, nullptr);
            dblclick(box, nullptr, qpt{5, 5}, 0);
            object_method(object_in(p, 1), gensym("bang"));
            EXPECT_EQ(heard(), (Heard{"lb", "lb"}));
        }
    }
    noloadbangdisable_set(was);
}

} // namespace
