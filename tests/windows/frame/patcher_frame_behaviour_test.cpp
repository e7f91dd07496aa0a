// What the frame does off the desktop: the message bar's clicks (a tinge
// here, the object shown elsewhere, the first message cleared, a link
// passed on by its address), a pin change resizing the frame around the
// still patcher, the divider's drag sliding the dynamic toolbars out, the
// click screen's place, and the view's drawer messages through the hooks.
#include "tests/windows/frame/frame_fixture.h"

#include "patcher/notify/patcher_messagebar.h"
#include "patcherview/view/view_hooks.h"
#include "runtime/application/documents/document_hooks.h"
#include "support/class_helpers.h"
#include "support/mouse_events.h"
#include "support/post_capture.h"
#include "windows/frame/drawercontroller.h"
#include "windows/frame/frame_hooks.h"
#include "windows/frame/patcher_frame_click_screen_component.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::test::frame {
namespace {

// A drawer controller as the frame and the view read it.
struct t_controller {
    // The object header comes first, because the test casts the result of object_alloc to this
    // type and hands the view &controller->ob as a plain object.
    object ob;
    object *activeview;
    symbol *activeviewname;
    qlong drawerwidth;
};

// The class is built and registered on the first call and kept in a static, so later calls return
// the same one. Each field after the header is published as an attribute at its offset, which lets
// code that knows nothing of this struct reach it by name.
qorclass *controller_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("frame_test_controller", nullptr, nullptr, sizeof(t_controller), nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("activeview"), gensym("object"), 0, nullptr, nullptr,
                                         offsetof(t_controller, activeview)));
        class_addattr(k, attr_offset_new(gensym("activeviewname"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(t_controller, activeviewname)));
        class_addattr(k, attr_offset_new(gensym("drawerwidth"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(t_controller, drawerwidth)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The object_show hook set below is a lambda without captures, so it records here what it is asked
// to show; the test empties the list before use.
std::vector<object *> g_shown;

class FrameBehaviour : public FrameTest {
protected:
    void TearDown() override {
        // The base teardown destroys the frame before it frees the view, so the view's pointer to
        // the frame is dropped first.
        if (view_)
            reinterpret_cast<patcherview *>(view_)->v_frame = nullptr;
        qor::document_hooks().object_show = saved_show_;
        FrameTest::TearDown();
    }
    // A message of an object that lives in `home`.
    object *post_from(object *home, const char *text, const char *link = nullptr,
                      const char *hyperlink = nullptr) {
        object *from = patcher();
        // The message is posted to patcher_ whatever `home` is. What tells a local object from a
        // foreign one is the "#P" entry stored here, so both kinds can appear in the same bar.
        object_obex_store(from, gensym("#P"), home);
        jpatcher_error_obtrusive(patcher_, from, text, link, hyperlink, nullptr);
        return from;
    }
    // Read when the fixture is constructed, before a test body can replace the hook; TearDown puts
    // it back for later tests.
    decltype(qor::DocumentHooks::object_show) saved_show_ = qor::document_hooks().object_show;
};

TEST_F(FrameBehaviour, TheMessageBarPointsAtItsObjectClearsAndPassesLinksOn) {
    PatcherFrameComponent &f = make_frame(false);
    f.setBounds(0, 0, 400, 300);
    object *here = post_from(patcher_, "from here");
    f.updateObtrusiveErrors();
    auto &animator = juce::Desktop::getInstance().getAnimator();
    EXPECT_TRUE(f.getMessageSlot()->isShown());
    EXPECT_TRUE(animator.isAnimating(f.getMessageSlot()));
    EXPECT_EQ(f.getMessageBar()->getMessage(), "from here");
    EXPECT_EQ(f.getMessageBar()->getPrefix(), "jpatcher");
    // Passing true moves the slot to its final place instead of leaving it halfway, so the layout
    // that follows gives the finished positions without waiting for a timer.
    animator.cancelAnimation(f.getMessageSlot(), true);
    f.layout(0);
    EXPECT_EQ(f.getPatcherComponent()->getY(), f.getMessageBar()->getHeight());

    // This patcher's object goes to the view to be tinged; the view tints
    // only boxes its patcher holds, and the poster here is none.
    f.messageBarClicked(f.getMessageBar());
    auto *v = reinterpret_cast<patcherview *>(view_);
    ASSERT_NE(v->v_tinged, nullptr);
    EXPECT_TRUE(v->v_tinged->empty());
    (void)here;

    // Another patcher's is shown through the documents.
    g_shown.clear();
    qor::document_hooks().object_show = [](qlong, object **objects, atom *, bool) {
        g_shown.push_back(objects[0]);
    };
    // Takes "from here" out of the way, so that the next post is the first message and the click
    // below has to resolve to its object.
    f.messageBarClearButtonClicked(f.getMessageBar());
    object *other = patcher();
    object *there = post_from(other, "from there");
    f.messageBarClicked(f.getMessageBar());
    EXPECT_EQ(g_shown, std::vector<object *>{there});
    f.messageBarClearButtonClicked(f.getMessageBar());
    // With both messages cleared, index 0 has nothing to return and the lookup reports an error.
    // The slot is checked after the update that follows.
    EXPECT_NE(jpatcher_get_obtrusiveerror(patcher_, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr),
              QERR_NONE);
    f.updateObtrusiveErrors();
    EXPECT_FALSE(f.getMessageSlot()->isShown());

    // A link goes on by its address, not by the text it shows.
    post_from(patcher_, "with a link", "open it", "qor:notalink 1");
    f.updateObtrusiveErrors();
    ASSERT_NE(f.getMessageBar()->getLinkButton(), nullptr);
    PostCapture posts;
    f.messageBarLinkButtonClicked(f.getMessageBar(), f.getMessageBar()->getLinkButton());
    EXPECT_TRUE(posts.contains("qor:notalink")) << "the address reached the patcher's link handling";
    // Not a link: nothing.
    posts.clear();
    juce::TextButton plain("plain");
    f.messageBarLinkButtonClicked(f.getMessageBar(), &plain);
    EXPECT_FALSE(posts.contains("link"));
}

TEST_F(FrameBehaviour, TheFindBarSlidesInWithTheViewsMasterAndOverlaysUnderADynamicTopToolbar) {
    PatcherFrameComponent &f = make_frame(true);
    toolbar(1).addCommandItem(gensym("lock"));
    f.setToolbarMode(PatcherToolbarComponent::dynamicToolbars, false);
    f.setBounds(0, 0, 400, 300);
    object *master = patcher();
    // Set before the bar is shown, since the bar is expected to have picked up the view's master
    // by the time setFindVisible returns.
    object_attr_setobj(view_, gensym("findmaster"), master);
    auto &animator = juce::Desktop::getInstance().getAnimator();
    // Each pass ends with the bar hidden and its animation finished, so the unpinned pass starts
    // from the same state as the pinned one.
    for (bool pinned : {true, false}) {
        SCOPED_TRACE(pinned ? "pinned" : "unpinned");
        toolbar(1).setToolbarPinned(pinned, false);
        f.setFindVisible(true, false);
        EXPECT_EQ(f.getFindBar()->getFindMaster(), master);
        EXPECT_TRUE(animator.isAnimating(f.getFindSlot()));
        animator.cancelAnimation(f.getFindSlot(), true);
        f.layout(0);
        EXPECT_TRUE(f.isFindVisible());
        const int bar = f.getFindBar()->getHeight();
        // Pinned, the bar pushes the patcher down; unpinned, it lies over it.
        EXPECT_EQ(f.getPatcherComponent()->getY(), pinned ? 34 + bar : 0);
        f.setFindVisible(false, false);
        animator.cancelAnimation(f.getFindSlot(), true);
        f.layout(0);
        EXPECT_FALSE(f.isFindVisible());
        EXPECT_EQ(f.getPatcherComponent()->getY(), pinned ? 34 : 0);
    }
}

TEST_F(FrameBehaviour, APinChangeResizesTheFrameAroundTheStillPatcher) {
    PatcherFrameComponent &f = make_frame(true);
    toolbar(1).addCommandItem(gensym("lock"));
    toolbar(0).addCommandItem(gensym("lock"));
    f.setToolbarMode(PatcherToolbarComponent::dynamicToolbars, false);
    f.setBounds(0, 0, 400, 300);
    // Toolbars 1 and 0 take 34 pixels each at the top and bottom, so the patcher starts at y 34
    // and gets 300 - 68 = 232 of the height.
    const auto patcherBefore = f.getPatcherComponent()->getBounds();
    ASSERT_EQ(patcherBefore, juce::Rectangle<int>(0, 34, 400, 300 - 68));
    toolbar(1).setToolbarPinned(false, true);
    EXPECT_TRUE(f.isWindowAnimating());
    EXPECT_EQ(f.getResizeAnchor(), &toolbar(1));
    // Cancelling completes the resize rather than undoing it: the frame ends at its target height,
    // and the anchor toolbar is released with the animation.
    f.cancelCurrentWindowAnimation();
    EXPECT_FALSE(f.isWindowAnimating());
    EXPECT_EQ(f.getResizeAnchor(), nullptr);
    // The frame, off the desktop its own top level, lost the toolbar's height.
    EXPECT_EQ(f.getHeight(), 300 - 34);
    // The patcher keeps its height of 232, as 266 less the bottom toolbar's 34. Its y drops from
    // 34 to 0 because it is measured from the frame's top, which is now where the toolbar ended.
    EXPECT_EQ(f.getPatcherComponent()->getBounds(), juce::Rectangle<int>(0, 0, 400, 300 - 68));
    // A toolbar without items takes no pin.
    toolbar(2).setToolbarPinned(false, true);
    EXPECT_TRUE(toolbar(2).isPinned());
    EXPECT_FALSE(f.isWindowAnimating());
}

TEST_F(FrameBehaviour, TheDividerDragSlidesShownDynamicToolbarsOutUnlessLocked) {
    PatcherFrameComponent &f = make_frame(true);
    for (int side : {0, 1, 3})
        toolbar(side).addCommandItem(gensym("lock"));
    f.setToolbarMode(PatcherToolbarComponent::dynamicToolbars, false);
    f.setBounds(0, 0, 400, 300);
    for (int side : {0, 1, 3}) {
        // Unpinned and then shown without animation, each toolbar starts in the state that a
        // divider drag is meant to end.
        toolbar(side).setToolbarPinned(false, false);
        toolbar(side).showDynamicToolbar(false);
        ASSERT_TRUE(toolbar(side).isShown());
    }
    toolbar(3).lockDynamicToolbar(true);
    f.dividerBarDragStart();
    EXPECT_FALSE(toolbar(0).isShown());
    EXPECT_FALSE(toolbar(1).isShown());
    EXPECT_TRUE(toolbar(3).isShown()) << "a locked toolbar stays";
    // isShown already turned false when the slide began, but the bounds move with the animation,
    // so it is run to its end before they are compared.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations(true);
    const auto r = f.getBoundsForPatcherAndVisibleBars();
    // Slid out, the bottom toolbar lies just under the visible area: same x and width, with its
    // top at that area's bottom edge.
    EXPECT_EQ(toolbar(0).getBounds(), juce::Rectangle<int>(r.getX(), r.getBottom(), r.getWidth(), 34));
}

// A view that says "drawer_cantresize" keeps its drawer's width under a
// drag of the divider; other views' drawers follow the drag.
TEST_F(FrameBehaviour, TheDividerDragsOnlyWhileTheViewLetsTheDrawerResize) {
    PatcherFrameComponent &f = make_frame(false);
    f.setBounds(0, 0, 600, 300);
    object_attr_setlong(view_, gensym("drawerwidth"), 150);
    juce::Component content("content");
    f.openDrawer(&content);
    f.cancelCurrentWindowAnimation();
    // Opening the drawer may have changed the frame's size, so it is put back to 600 x 300 before
    // the starting width is read.
    f.setBounds(0, 0, 600, 300);
    f.layout(0);
    DividerComponent *divider = f.getDivider();
    ASSERT_NE(divider, nullptr);
    const int before = f.getDrawer()->getWidth();
    ASSERT_GT(before, 0);
    auto drag = [&] {
        divider->mouseDown(qor::test::pointer_at(*divider, 1, 10));
        // The pointer goes from x 1 to x -49, 50 pixels to the left. The drawer lies to the right
        // of the divider, so a drag that is let through widens it by 50.
        divider->mouseDrag(qor::test::pointer_at(*divider, -49, 10, {}, 1, juce::Point<float>(1, 10)));
        divider->mouseUp(qor::test::pointer_at(*divider, -49, 10, {}, 1, juce::Point<float>(1, 10)));
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations(true);
        f.layout(0);
    };
    object_attr_setchar(view_, gensym("drawer_cantresize"), 1);
    EXPECT_EQ(object_attr_getlong(view_, gensym("drawer_cantresize")), 1);
    drag();
    EXPECT_EQ(f.getDrawer()->getWidth(), before);
    // The identical drag is repeated with the flag lifted, which shows that the unchanged width
    // above came from the flag and not from a drag that does nothing.
    object_attr_setchar(view_, gensym("drawer_cantresize"), 0);
    drag();
    EXPECT_EQ(f.getDrawer()->getWidth(), before + 50);
    // `content` is a local and dies at the end of this test, while the frame lives on until
    // TearDown, so the drawer is closed first.
    f.closeDrawer();
}

TEST_F(FrameBehaviour, TheClickScreenLeavesTheSidesItIsAskedTo) {
    PatcherFrameComponent &f = make_frame(false);
    for (int side = 0; side < 4; side++)
        toolbar(side).addCommandItem(gensym("lock"));
    f.setToolbarMode(PatcherToolbarComponent::allToolbars, false);
    f.setBounds(0, 0, 400, 300);
    // BorderSize takes top, left, bottom, right. A 1 leaves that side's toolbar uncovered: here
    // the screen starts at 34, 34 and measures 400 - 34 = 366 by 300 - 34 = 266.
    f.addClickScreen(patcher_, juce::BorderSize<int>(1, 1, 0, 0));
    ASSERT_NE(f.getClickScreen(), nullptr);
    EXPECT_EQ(f.getClickScreen()->getBounds(), juce::Rectangle<int>(34, 34, 366, 266));
    // A second call takes the place of the first rather than adding to it: top and left are
    // covered again, and the right and bottom toolbars are left free.
    f.addClickScreen(patcher_, juce::BorderSize<int>(0, 0, 1, 1));
    EXPECT_EQ(f.getClickScreen()->getBounds(), juce::Rectangle<int>(0, 0, 366, 266));
    f.removeClickScreen();
    EXPECT_EQ(f.getClickScreen(), nullptr);
}

TEST_F(FrameBehaviour, AFocusInsideIsRememberedAndActivatesTheView) {
    PatcherFrameComponent &f = make_frame(false);
    auto *v = reinterpret_cast<patcherview *>(view_);
    v->v_active = 0;
    juce::Component outside;
    f.getFocusContainer()->globalFocusChanged(&outside);
    EXPECT_EQ(f.getFocusContainer()->getLastFocused(), nullptr);
    EXPECT_EQ(v->v_active, 0) << "a focus elsewhere leaves the view";
    f.getFocusContainer()->globalFocusChanged(f.getPatcherComponent());
    EXPECT_EQ(f.getFocusContainer()->getLastFocused(), f.getPatcherComponent());
    EXPECT_EQ(v->v_active, 1);
    // The container gaining focus must not overwrite the remembered component, or there would be
    // no inner component to return to.
    f.getFocusContainer()->globalFocusChanged(f.getFocusContainer());
    EXPECT_EQ(f.getFocusContainer()->getLastFocused(), f.getPatcherComponent()) << "the container itself is not kept";
}

TEST_F(FrameBehaviour, TheViewOpensTogglesAndClosesItsDrawerThroughTheHooks) {
    auto *controller = static_cast<t_controller *>(object_alloc(controller_class()));
    controller->drawerwidth = 150;
    auto *v = reinterpret_cast<patcherview *>(view_);
    v->v_drawercontroller = &controller->ob; // the view frees it
    PatcherFrameComponent &f = make_frame(false);
    // The drawer messages sent to the view below act on this frame, so it is attached before the
    // first one.
    v->v_frame = &f;
    f.setBounds(0, 0, 400, 300);
    object *target = headless_view(patcher());
    object_method(view_, gensym("opendrawerwithpatcherview"), target);
    f.cancelCurrentWindowAnimation();
    EXPECT_TRUE(f.isDrawerOpen());
    EXPECT_EQ(controller->activeview, target);
    auto *t = reinterpret_cast<patcherview *>(target);
    ASSERT_NE(t->v_frame, nullptr) << "the drawer's view got a frame of its own";
    EXPECT_EQ(f.getDrawer()->getContentComponent(), t->v_frame);
    EXPECT_EQ(object_attr_getlong(view_, gensym("patcherdraweropen")), 1);
    qlong width = 0;
    object_method(view_, gensym("getdrawerwidth"), &width);
    EXPECT_EQ(width, 150);

    // The same tab toggles the drawer shut; another tab opens through the function.
    static int opened = 0;
    opened = 0;
    auto open = [](object *, void *) { opened++; };
    // The name is set by hand because `open` just counts and never changes the tab. "Console"
    // therefore differs from the active tab and calls the function, while "Info" matches it and
    // closes the drawer.
    controller->activeviewname = gensym("Info");
    patcherview_togglesidebar(view_, open, nullptr, gensym("Console"), 0);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(f.isDrawerOpen());
    patcherview_togglesidebar(view_, open, nullptr, gensym("Info"), 0);
    EXPECT_EQ(opened, 1);
    f.cancelCurrentWindowAnimation();
    EXPECT_FALSE(f.isDrawerOpen());
    EXPECT_EQ(object_attr_getlong(view_, gensym("patcherdraweropen")), 0);
    // The controller still holds 150, yet the view reports 0 while its drawer is closed.
    object_method(view_, gensym("getdrawerwidth"), &width);
    EXPECT_EQ(width, 0);
    patcherview_togglesidebar(view_, open, nullptr, gensym("Info"), 0);
    EXPECT_EQ(opened, 2) << "a closed drawer opens its tab";

    // The divider's drag stores its width in the controller.
    object_method(view_, gensym("opendrawerwithpatcherview"), target);
    f.cancelCurrentWindowAnimation();
    // The drag changes the drawer's width as it goes; the controller's stored width is checked
    // once the stop has run.
    f.dividerBarDragged(180, 300);
    f.dividerBarDragStop(f.getDrawer()->getBounds());
    EXPECT_EQ(controller->drawerwidth, 180);
    // A drag that stops at 30 closes the drawer and leaves the stored width at 180, so the narrow
    // width is not what gets remembered.
    f.dividerBarDragged(30, 300);
    f.dividerBarDragStop(f.getDrawer()->getBounds());
    EXPECT_FALSE(f.isDrawerOpen());
    EXPECT_EQ(controller->drawerwidth, 180);
    // Dragged all the way to the right, it closes too.
    object_method(view_, gensym("opendrawerwithpatcherview"), target);
    f.cancelCurrentWindowAnimation();
    f.dividerBarDragged(0, 300);
    EXPECT_EQ(f.getDrawer()->getWidth(), 0);
    f.dividerBarDragStop(f.getDrawer()->getBounds());
    EXPECT_FALSE(f.isDrawerOpen());
    patcherview_closepatcherdrawer(nullptr); // nothing without a view
    // The drawer's view got this frame when it was opened, and the test disposes of it: frame
    // first, then the pointer, then the view, so the view is not freed while pointing at a dead
    // frame.
    delete t->v_frame;
    t->v_frame = nullptr;
    object_free(target);
}

// Asked to open with no view, the drawer opens the controller's first tab:
// the console here, since the view has no enabled "dialog" command.
TEST_F(FrameBehaviour, ADrawerOpenedWithoutAViewShowsTheControllersFirstTab) {
    // Static so that the hook's lambda, which captures nothing, can return it. The assignment is a
    // separate statement because a static initialiser would run once and leave a freed view behind
    // on a repeated run.
    static object *console = nullptr;
    console = headless_view(patcher());
    qor::FrameHooks &hooks = qor::frame_hooks();
    auto saved = hooks.qorwindowcontroller_drawer;
    hooks.qorwindowcontroller_drawer = [] { return console; };
    auto *v = reinterpret_cast<patcherview *>(view_);
    auto *controller = drawercontroller_new(view_);
    ASSERT_NE(controller, nullptr);
    v->v_drawercontroller = controller; // the view frees it
    PatcherFrameComponent &f = make_frame(false);
    v->v_frame = &f;
    f.setBounds(0, 0, 400, 300);
    object_method(view_, gensym("opendrawerwithpatcherview"), nullptr);
    f.cancelCurrentWindowAnimation();
    hooks.qorwindowcontroller_drawer = saved;
    EXPECT_TRUE(f.isDrawerOpen());
    EXPECT_EQ(object_attr_getsym(controller, gensym("activeviewname")), gensym("Qor"));
    EXPECT_EQ(object_attr_getobj(controller, gensym("activeview")), console);
    auto *c = reinterpret_cast<patcherview *>(console);
    reinterpret_cast<t_drawercontroller *>(controller)->d_qorwindow = nullptr; // the test frees its stand-in
    // The drawer is showing the console's frame, so it is closed and its animation finished before
    // that frame and view are destroyed.
    f.closeDrawer();
    f.cancelCurrentWindowAnimation();
    delete c->v_frame;
    c->v_frame = nullptr;
    object_free(console);
}

} // namespace
} // namespace qor::test::frame
