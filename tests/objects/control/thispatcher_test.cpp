/*
** tests/objects/control/thispatcher_test.cpp
** "thispatcher": messages reach its patcher ("bgcolor" as the locked
** background), answers leave through its outlets and the outlets lent
** before are given back, "window" waits for a later pass unless the
** object is the one bound to "#Q", messages from other threads wait too;
** "#Q" bound, released by "end" and by freeing; the text it saves.
*/
#include "tests/objects/control/channel_fixture.h"

#include "patcher/editing/patcher_editing.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/sysmem.h"

#include <thread>

namespace {

using namespace qor::test;
using namespace qor::test::control;

using ThisPatcherObject = ControlFixture;

symbol *pound_q() { return gensym("#Q"); }


TEST_F(ThisPatcherObject, BgcolorSetsTheLockedBackground) {
    object *x = make("thispatcher");
    ASSERT_NE(x, nullptr);
    send(x, "bgcolor 1 0 0");
    double rgba[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(p, gensym("locked_bgcolor"), 4, rgba);
    EXPECT_DOUBLE_EQ(rgba[0], 1);
    EXPECT_DOUBLE_EQ(rgba[1], 0);
    EXPECT_DOUBLE_EQ(rgba[2], 0);
}

TEST_F(ThisPatcherObject, AnswersLeaveThroughItsOutletsAndTheFormerOnesComeBack) {
    object *x = make("thispatcher");
    ASSERT_NE(x, nullptr);
    listen(x);
    object *sentinel = x; // anything that is not one of the outlets
    gensym("g_thispatcher_out")->thing = sentinel;
    gensym("g_thispatcher_out2")->thing = sentinel;
    send(x, "window getsize");
    const Log heard = take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].rfind("1: window size", 0), 0u) << heard[0];
    EXPECT_EQ(gensym("g_thispatcher_out")->thing, sentinel);
    EXPECT_EQ(gensym("g_thispatcher_out2")->thing, sentinel);
    gensym("g_thispatcher_out")->thing = nullptr;
    gensym("g_thispatcher_out2")->thing = nullptr;
}

// "window" waits unless this object is the one "#Q" names; anything sent
// from another thread waits for the main thread.
TEST_F(ThisPatcherObject, WhatWaitsForALaterPass) {
    object *older = make("thispatcher");
    object *newer = make("thispatcher");
    ASSERT_TRUE(older && newer);
    ASSERT_EQ(pound_q()->thing, newer);
    listen(older);
    listen(newer);

    send(newer, "window getsize");
    EXPECT_EQ(take().size(), 1u) << "bound to #Q: at once";

    send(older, "window getsize");
    EXPECT_EQ(take().size(), 0u) << "not bound: later";
    passes();
    EXPECT_EQ(take().size(), 1u);

    std::thread([&] {
        atom a;
        atom_setsym(&a, gensym("getsize"));
        object_method_typed(newer, gensym("window"), 1, &a, nullptr);
    }).join();
    EXPECT_EQ(take().size(), 0u) << "from another thread: later";
    passes();
    EXPECT_EQ(take().size(), 1u);
}

TEST_F(ThisPatcherObject, PoundQIsBoundUntilEndOrFreeing) {
    object *x = make("thispatcher");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(pound_q()->thing, x);
    send(x, "end");
    EXPECT_EQ(pound_q()->thing, nullptr);

    // Deleted before its document let it go: "#Q" must not name it after.
    object *box = make_object_box(p, "thispatcher");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(pound_q()->thing, jbox_get_object(box));
    jpatcher_deleteobj(p, box);
    EXPECT_EQ(pound_q()->thing, nullptr);

    // Freeing one that is no longer bound leaves the binding alone.
    object *bound = make("thispatcher");
    object *other = make_object_box(p, "thispatcher");
    ASSERT_TRUE(bound && other);
    pound_q()->thing = bound;
    jpatcher_deleteobj(p, other);
    EXPECT_EQ(pound_q()->thing, bound);
    send(bound, "end");
}

TEST_F(ThisPatcherObject, SavesItsCreationAndEnd) {
    object *x = make("thispatcher");
    ASSERT_NE(x, nullptr);
    binbuf *plain = binbuf_new();
    object_method(x, gensym("save"), plain);
    EXPECT_EQ(binbuf_as_text(plain), "#N thispatcher;\r#Q end;\r");
    freeobject(plain);

    send(x, "savewindow 1");
    binbuf *with_window = binbuf_new();
    object_method(x, gensym("save"), with_window);
    const std::string text = binbuf_as_text(with_window);
    freeobject(with_window);
    EXPECT_EQ(text.rfind("#N thispatcher;", 0), 0u) << text;
    const std::string tail = "#Q savewindow 1;\r#Q end;\r";
    ASSERT_GE(text.size(), tail.size()) << text;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    send(x, "end");
}

TEST_F(ThisPatcherObject, AssistanceTexts) {
    object *x = make("thispatcher");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(assist(x, 1, 0), " Messages (write,dispose,etc.) to Send to Patcher");
    EXPECT_EQ(assist(x, 2, 0), " Output From window info Messages");
    EXPECT_EQ(assist(x, 2, 1), " Pathname If patcher Is a File");
    send(x, "end");
}

} // namespace
