// A document's window with the shipped "patchereditor" toolbars: the top
// toolbar shows the file's icons recoloured for the theme and the state,
// the bottom one its buttons and search field; the pin, clicked through
// the window's peer, unpins the bottom toolbar, which then slides in while
// the pointer (moved on the X server, as a hand moves it) rests near the
// window's bottom edge and slides out once it has left. Timers are awaited
// by running the message loop until the toolbar's state changes, with a
// deadline; pixels come from the X server.
#include "tests/patcherview/canvas/document_window_toolbar_fixture.h"

#include "windows/toolbars/patcher_toolbar_item_component.h"
#include "windows/toolbars/patcher_toolbar_listeners.h"
#include "windows/toolbars/toolbar_control_component.h"

namespace {

using qor::test::FakeInputHolder;
using qor::test::pump_until;

juce::Colour theme(const char *name) { return qor::test::toolbar_theme(name); }

bool near(juce::Colour a, juce::Colour b) { return qor::test::toolbar_near(a, b); }

using DocumentWindowToolbar = qor::test::ToolbarWindowTest;

TEST_F(DocumentWindowToolbar, ShippedToolbarsShowTheirItemsRecolouredIcons) {
    // Wide enough for every item of the shipped toolbars.
    harness.window()->setSize(900, 620);
    ASSERT_TRUE(settled());
    PatcherToolbarComponent *top = frame->getPatcherToolbarComponent(PatcherToolbarComponent::top);
    PatcherToolbarComponent *bottom = frame->getPatcherToolbarComponent(PatcherToolbarComponent::bottom);
    // Items and spacers as the file lists them.
    ASSERT_EQ(top->getNumItems(), 15);
    ASSERT_EQ(bottom->getNumItems(), 14);
    EXPECT_EQ(frame->getPatcherToolbarComponent(PatcherToolbarComponent::left)->getNumItems(), 14)
        << "twelve items between the margins of a side toolbar";
    EXPECT_TRUE(top->isVisible());
    EXPECT_EQ(top->getHeight(), PatcherToolbarComponent::thickness);
    PatcherToolbarItemComponent *newpatcher = top->getToolbarItemComponent(gensym("newpatcher"));
    PatcherToolbarItemComponent *open = top->getToolbarItemComponent(gensym("open"));
    ASSERT_NE(newpatcher, nullptr);
    ASSERT_NE(open, nullptr);
    // A flexible spacer takes the room to spare: the items keep their
    // preferred sizes, the first a little larger.
    EXPECT_EQ(newpatcher->getWidth(), 34);
    EXPECT_EQ(open->getWidth(), 29);
    ASSERT_NE(newpatcher->getIcon(), nullptr) << "the icon comes from the shipped icons";
    PatcherToolbarItemComponent *search = bottom->getToolbarItemComponent(gensym("searchfield"));
    ASSERT_NE(search, nullptr);
    EXPECT_NE(dynamic_cast<ToolbarControlComponent *>(search->getControlComponent()), nullptr);
    EXPECT_EQ(search->getWidth(), 160);

    // The toolbar's background, and the icon's black part in the state's
    // colour: enabled items in the off colour, disabled ones (and every
    // item of an inactive window) in the disabled colour of the activity.
    ASSERT_TRUE(harness.paint_now());
    const bool active = top->isWindowActive();
    const juce::Rectangle<int> t = in_window(*top);
    EXPECT_TRUE(near(pixel({t.getRight() - 3, t.getY() + 2}),
                     theme(active ? "toolbar_background_active" : "toolbar_background_inactive")));
    const juce::Rectangle<int> item = in_window(*newpatcher);
    const juce::Point<int> icon0(item.getCentreX() - 8, item.getCentreY() - 8);
    const juce::Colour state = newpatcher->isEnabled()
                                   ? theme("toolbar_enabled_off")
                                   : theme(active ? "toolbar_disabled_active" : "toolbar_disabled_inactive");
    EXPECT_TRUE(near(pixel(icon0 + juce::Point<int>(4, 14)), state))
        << pixel(icon0 + juce::Point<int>(4, 14)).toString() << " " << state.toString();
    // The white of the drawing becomes the toolbar's background.
    EXPECT_TRUE(near(pixel(icon0 + juce::Point<int>(8, 9)),
                     theme(active ? "toolbar_background_active" : "toolbar_background_inactive")));
}

TEST_F(DocumentWindowToolbar, UnpinnedBottomToolbarSlidesInNearTheEdgeAndOutAfterwards) {
    FakeInputHolder hand;
    if (!hand.input.ready())
        GTEST_SKIP() << "no XTest on the test display";
    PatcherToolbarComponent *bottom = frame->getPatcherToolbarComponent(PatcherToolbarComponent::bottom);
    ASSERT_TRUE(bottom->isPinned());
    ASSERT_NE(bottom->getPin(), nullptr);
    // The pin, clicked through the window's peer.
    const juce::Rectangle<int> pin = in_window(*bottom->getPin());
    harness.move(pin.getCentre().toFloat());
    harness.click(pin.getCentre().toFloat());
    ASSERT_FALSE(bottom->isPinned());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(bottom->isShown());

    // The pointer rests just above the window's bottom edge: after 150 ms
    // the toolbar slides in over 250 ms.
    QorTopLevelWindow *window = harness.window();
    const juce::Rectangle<int> screen = frame->getScreenBounds();
    hand.input.move(screen.getCentreX(), screen.getBottom() - 2);
    harness.move(window->getLocalPoint(nullptr, juce::Point<int>(screen.getCentreX(), screen.getBottom() - 2)).toFloat());
    if (!bottom->isWindowActive())
        GTEST_SKIP() << "the window is not active on this display: nothing slides";
    ASSERT_TRUE(pump_until([&] { return bottom->isShown(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(bottom->getBottom(), bottom->getParentHeight()) << "slid in over the canvas's bottom";

    // Away from the edge for 400 ms: it slides out.
    hand.input.move(screen.getCentreX(), screen.getY() + screen.getHeight() / 2);
    harness.move(window->getLocalPoint(nullptr, juce::Point<int>(screen.getCentreX(), screen.getCentreY())).toFloat());
    ASSERT_TRUE(pump_until([&] { return !bottom->isShown(); }));
    ASSERT_TRUE(settled());
    EXPECT_GE(bottom->getY(), bottom->getParentHeight() - 1);
}

} // namespace
