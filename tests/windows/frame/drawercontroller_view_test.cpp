// The drawer controller on a real patcher view: the width it reads and
// writes through the view's own "drawerwidth", the view as its own
// current tab, and the view's freeing, which the controller hears.
#include "windows/frame/drawercontroller.h"

#include "tests/patcher/patcher_fixture.h"

#include "support/boot.h"
#include "support/headless_view.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

namespace qor::test {
namespace {

// Sets up a drawer controller over a live headless view and checks how the two share a width and
// how the controller reacts when the view is freed. Setup makes the view first and then the
// controller on it; teardown frees them in the reverse order and restores the global default
// width, which the width test overwrites.
class DrawerOnView : public PatcherTest {
protected:
    void SetUp() override {
        boot();
        PatcherTest::SetUp();
        view = headless_view(patcher());
        ASSERT_NE(view, nullptr);
        controller = drawercontroller_new(view);
        ASSERT_NE(controller, nullptr);
        saved_width = s_drawercontroller_width;
    }
    void TearDown() override {
        s_drawercontroller_width = saved_width;
        if (controller)
            object_free(controller);
        if (view)
            object_free(view);
        PatcherTest::TearDown();
    }
    MessageThreadForTest toolkit;
    object *view = nullptr;
    object *controller = nullptr;
    qlong saved_width = 0;
};

TEST_F(DrawerOnView, TheWidthIsTheViewsOwnWhenItHasOne) {
    s_drawercontroller_width = 400;
    EXPECT_EQ(object_attr_getlong(controller, gensym("drawerwidth")), 400);
    object_attr_setlong(controller, gensym("drawerwidth"), 360);
    EXPECT_EQ(s_drawercontroller_width, 360);
    object_attr_setlong(view, gensym("drawerwidth"), 280);
    EXPECT_EQ(object_attr_getlong(controller, gensym("drawerwidth")), 280);
    // With 280 set on the view, a write through the controller changes neither place: 500 is
    // dropped, the global stays at the 360 written earlier and the view keeps 280.
    object_attr_setlong(controller, gensym("drawerwidth"), 500);
    EXPECT_EQ(s_drawercontroller_width, 360);
    EXPECT_EQ(object_attr_getlong(view, gensym("drawerwidth")), 280);
}

TEST_F(DrawerOnView, TheControllerForgetsAViewThatIsFreed) {
    auto *x = reinterpret_cast<t_drawercontroller *>(controller);
    EXPECT_EQ(x->d_owner, view);
    object_free(view);
    // Cleared so that TearDown does not free the view a second time; the controller is still alive
    // and is freed there.
    view = nullptr;
    EXPECT_EQ(x->d_owner, nullptr);
    EXPECT_EQ(drawercontroller_defaulttab(x), s_drawercontroller_titles[DRAWER_TAB_QORWINDOW]);
}

} // namespace
} // namespace qor::test
