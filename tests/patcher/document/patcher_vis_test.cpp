// Showing a patcher: the least view made when none owns a window, the
// messages that waited for the showing, and finding a view up the
// nesting.
#include "tests/patcher/document/document_fixture.h"

#include "patcher/document/patcher_vis.h"
#include "patcher/patchers/patchers_hooks.h"
#include "qor/linklist.h"
#include "qor/message.h"

namespace {

using namespace qor::test;

class PatcherVisTest : public DocumentTest {};

TEST_F(PatcherVisTest, ShowingMakesAViewAndRunsWaitingMessagesOnce) {
    object *p = patcher();
    atom title;
    atom_setsym(&title, gensym("Shown"));
    jpatcher_appendvismessage(p, gensym("title"), 1, &title);
    EXPECT_EQ(record(p)->title, gensym(""));
    object *view = static_cast<object *>(object_method(p, gensym("vis")));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(object_classname(view), gensym("patcherview"));
    EXPECT_EQ(linklist_getindex(record(p)->p_views, 0), view);
    EXPECT_EQ(record(p)->title, gensym("Shown"));
    EXPECT_EQ(record(p)->p_pendingvis, nullptr);
    EXPECT_EQ(jpatcher_getview(p, 0), view);
    EXPECT_EQ(jpatcher_canbevisible(p), 1);
    object_free(view); // views belong to their windows, not to the patcher
}

TEST_F(PatcherVisTest, AViewIsFoundInTheParentWhenAsked) {
    object *p = load(json(R"({"patcher": {"boxes": [{"box": {"qorclass": "qortest_lightbox",
        "patcher": {"fileversion": 1}}}]}})"));
    auto *holder = static_cast<LightBox *>(linklist_getindex(record(p)->p_boxes, 0));
    ASSERT_NE(holder->sub, nullptr);
    EXPECT_EQ(jpatcher_getview(holder->sub, 4), nullptr);
    std::vector<std::string> log;
    object *v = view(p, &log);
    EXPECT_EQ(jpatcher_getview(holder->sub, 0), nullptr);
    EXPECT_EQ(jpatcher_getview(holder->sub, 4), v);
}

std::vector<object *> g_updated;

TEST_F(PatcherVisTest, EveryBoxIsBroughtUpToDateBeforeTheFirstView) {
    object *p = load(json(R"({"patcher": {"boxes": [
        {"box": {"qorclass": "qortest_lightbox", "text": "a"}},
        {"box": {"qorclass": "qortest_lightbox", "text": "b"}}]}})"));
    const qor::PatchersHooks installed = qor::patchers_hooks();
    g_updated.clear();
    qor::patchers_hooks().box_update_before_vis = [](object *box) { g_updated.push_back(box); };
    object *view = static_cast<object *>(object_method(p, gensym("vis")));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(g_updated,
              (std::vector<object *>{jpatcher_getnthobject(p, 0), jpatcher_getnthobject(p, 1)}));
    qor::patchers_hooks() = installed;
    object_free(view);
}

} // namespace
