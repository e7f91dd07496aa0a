// The frame's tabs: a patcher's first tab puts the tab component in the
// canvas's place among the focus container's children (the bars stay in
// front), the active view is the current tab's, and when the last tab
// goes the canvas comes back and the tab component is deleted.
#include "tests/windows/frame/tabs/tabs_fixture.h"

#include "windows/frame/patcher_frame_component.h"
#include "windows/frame/patcher_frame_component_focus_container.h"

#include <gtest/gtest.h>

namespace qor::test::tabs {
namespace {

class FrameTabs : public TabsTest {};

TEST_F(FrameTabs, TheTabsTakeTheCanvasPlaceAndGiveItBack) {
    PatcherFrameComponent frame(owner_);
    frame.setBounds(0, 0, 500, 300);
    juce::Component *canvas = frame.getPatcherComponent();
    auto *container = frame.getFocusContainer();
    const int index = container->getIndexOfChildComponent(canvas);
    frame.updateTabs();
    EXPECT_EQ(frame.getTabComponent(), nullptr) << "no tabs, nothing changes";
    EXPECT_EQ(frame.getActivePatcherview(), owner_);

    object *a = sub(10, "alpha");
    show(a, 1);
    frame.updateTabs();
    juce::Component *tabs = frame.getTabComponent();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(container->getIndexOfChildComponent(tabs), index);
    EXPECT_EQ(canvas->getParentComponent() == container, false);
    EXPECT_EQ(frame.getComponentForPatcher(), tabs);
    EXPECT_EQ(tabs->getBounds(), frame.getLocalBounds());
    EXPECT_EQ(static_cast<PatcherTabbedComponent *>(tabs)->getTabBarDepth(), 26);
    EXPECT_NE(frame.getActivePatcherview(), nullptr);

    juce::Component::SafePointer<juce::Component> watch(tabs);
    show(a, 0);
    frame.updateTabs();
    EXPECT_EQ(watch.getComponent(), nullptr) << "deleted";
    EXPECT_EQ(frame.getTabComponent(), nullptr);
    EXPECT_EQ(container->getIndexOfChildComponent(canvas), index);
    EXPECT_EQ(canvas->getBounds(), frame.getLocalBounds());
    EXPECT_EQ(frame.getActivePatcherview(), owner_);
}

} // namespace
} // namespace qor::test::tabs
