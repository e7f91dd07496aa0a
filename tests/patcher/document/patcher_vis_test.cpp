// Showing a patcher: the least view made when none owns a window, the
// messages that waited for the showing, and finding a view up the
// nesting.
#include "tests/patcher/document/document_fixture.h"

#include "patcher/document/patcher_vis.h"
#include "patcher/patchers/patcher_internal.h"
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

// A view that is the root of its window answers so through the
// out-pointer, as every view does; its return value says nothing.
struct RootView {
    object ob;
};

void *rootview_root(RootView *x, object **out) {
    *out = &x->ob;
    return nullptr;
}

qorclass *rootview_class() {
    static qorclass *const c = [] {
        qorclass *k = class_new("patcher_test_rootview", nullptr, nullptr, sizeof(RootView),
                                nullptr, 0);
        class_addmethod(k, M(rootview_root), "rootpatcherview", ATOM_CANT,
                        0);
        return k;
    }();
    return c;
}

TEST_F(PatcherVisTest, TheRootViewIsTheOneThatNamesItselfThroughItsOutPointer) {
    object *p = patcher();
    auto *v = static_cast<object *>(object_alloc(rootview_class()));
    jpatcher_linkview(p, v);
    record(p)->showrootpatcherontab = 0;
    // Its first view is its window's root, so the patcher cannot be shown
    // in a tab of another window.
    EXPECT_EQ(jpatcher_canbevisible(p), 0);
    EXPECT_TRUE(qor::view_is_root(v));
    jpatcher_unlinkview(p, v);
    object_free(v);
    EXPECT_STREQ(gensym("rootpatcherview")->name, "rootpatcherview");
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
    // Once before the first view is made, and again as the view shows.
    object *a = jpatcher_getnthobject(p, 0), *b = jpatcher_getnthobject(p, 1);
    EXPECT_EQ(g_updated, (std::vector<object *>{a, b, a, b}));
    qor::patchers_hooks() = installed;
    object_free(view);
}

} // namespace
