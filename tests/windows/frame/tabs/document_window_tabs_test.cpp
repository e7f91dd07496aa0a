// The tabs of a patcher window shown on the test's own X server, used
// with the pointer through the window's peer: a click on a tab brings it
// to the front, a press on the documentation tab "?" opens its menu at
// once and never selects it, a right press on the bar offers the root
// tab (an undoable change), and the chevron of tabs that do not fit
// opens our menu, whose choice selects the tab.
//
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/windows/wind/top_level_window_fixture.h"

#include "tests/windows/frame/tabs/tabs_fixture.h"

#include "patcher/controller/controller_record.h"
#include "graphics/lookandfeel/qor_look_and_feel.h"
#include "styles/colors/jcolor.h"
#include "windows/frame/tabs/tab_data.h"

namespace {

using namespace qor::test;
using namespace qor::test::tabs;
using qor::PopupItem;

class TabsInAWindow : public TabsTest {
protected:
    static void SetUpTestSuite() { system = new window::PrivateWindowSystem; }
    static void TearDownTestSuite() {
        delete system;
        system = nullptr;
    }
    void SetUp() override {
        if (!system->grab->ready())
            GTEST_SKIP() << system->grab->failure();
        TabsTest::SetUp();
    }
    void TearDown() override {
        if (system->grab->ready())
            TabsTest::TearDown();
    }
    bool shown() { return system->grab->show(tabs()); }
    // A pointer event at a point of the tab component, through its peer.
    void pointer(juce::Point<int> at, juce::ModifierKeys mods) {
        juce::ComponentPeer *peer = tabs().getPeer();
        ASSERT_NE(peer, nullptr);
        now_ += 10;
        const juce::Point<float> local = peer->getComponent().getLocalPoint(&tabs(), at).toFloat();
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, local, mods,
                               juce::MouseInputSource::defaultPressure, 0.0f, now_);
    }
    void press(juce::Point<int> at,
               juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier) {
        pointer(at, {});
        pointer(at, juce::ModifierKeys(button));
    }
    void release(juce::Point<int> at) { pointer(at, {}); }
    juce::Point<int> centre_of_tab(int index) {
        return tabs().getButtonBar().getTabButton(index)->getBounds().getCentre();
    }

    juce::int64 now_ = 200000;
    static inline window::PrivateWindowSystem *system = nullptr;
};

TEST_F(TabsInAWindow, AClickSelectsATabButTheDocumentationTabAnswersThePressWithItsMenu) {
    show(sub(100, "a"), 1);
    show(sub(200, "?"), 1);
    tabs().updateTabs();
    ASSERT_EQ(names(), (std::vector<std::string>{"main (root)", "a", "?"}));
    ASSERT_TRUE(shown()) << system->grab->failure();
    object *aview = tabs().getPatcherviewForTab(1);
    heard_.clear();

    press(centre_of_tab(1));
    release(centre_of_tab(1));
    EXPECT_EQ(tabs().getCurrentTabIndex(), 1);
    EXPECT_EQ(activated(), (std::vector<void *>{aview}));

    Chooser chooser;
    press(centre_of_tab(2));
    EXPECT_EQ(chooser.shown.size(), 1u); // on the press, before any release
    release(centre_of_tab(2));
    EXPECT_EQ(chooser.shown.size(), 1u);
    EXPECT_EQ(tabs().getCurrentTabIndex(), 1);
    EXPECT_EQ(tabs().getCurrentTabName(), "a");
    EXPECT_FALSE(tabs().menushowing);
}

TEST_F(TabsInAWindow, ARightPressOnTheBarTogglesTheRootTabAsOneUndoableStep) {
    show(sub(100, "a"), 1);
    tabs().updateTabs();
    ASSERT_TRUE(shown()) << system->grab->failure();
    symbol *attr = gensym("showrootpatcherontab");
    ASSERT_EQ(object_attr_getlong(host_, attr), 1);

    Chooser chooser;
    chooser.choose = 1;
    const juce::Point<int> empty(tabs().getWidth() - 10, 13); // the bar, past the tabs
    press(empty, juce::ModifierKeys::rightButtonModifier);
    release(empty);
    ASSERT_EQ(chooser.shown.size(), 1u);
    const std::vector<PopupItem> &items = chooser.shown[0].items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, 1);
    EXPECT_EQ(items[0].text, "Show Root Patcher on Tab");
    EXPECT_TRUE(items[0].checked);
    EXPECT_EQ(object_attr_getlong(host_, attr), 0);
    tabs().updateTabs();
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));

    ASSERT_EQ(jpatchercontroller_undo(jpatcher_get_controller(host_)), 0);
    EXPECT_EQ(object_attr_getlong(host_, attr), 1);

    // A left press on the bar, or on a tab with the right button, is no
    // context menu.
    press(empty);
    release(empty);
    EXPECT_EQ(chooser.shown.size(), 1u);
}

TEST_F(TabsInAWindow, TheChevronOfTabsThatDoNotFitOpensOurMenuAndItsChoiceSelectsTheTab) {
    for (int i = 0; i < 9; ++i)
        show(sub(100 + 10 * i, ("tab" + std::to_string(i)).c_str()), 1);
    tabs().setSize(260, 120);
    tabs().updateTabs();
    ASSERT_TRUE(shown()) << system->grab->failure();
    PatcherTabbedComponent::ButtonBar &bar = tabs().getButtonBar();
    juce::Button *extras = bar.getExtrasButton();
    ASSERT_NE(extras, nullptr);
    ASSERT_FALSE(bar.getTabButton(8)->isVisible());

    Chooser chooser;
    chooser.choose = 1008;
    const juce::Point<int> chevron = extras->getBoundsInParent().getCentre();
    press(chevron);
    release(chevron);
    ASSERT_EQ(chooser.shown.size(), 1u);
    for (const PopupItem &item : chooser.shown[0].items)
        EXPECT_GE(item.id, 1000) << item.text;
    EXPECT_EQ(tabs().getCurrentTabIndex(), 8);
    EXPECT_EQ(tabs().getCurrentTabName(), "tab7");
    EXPECT_EQ(tabs().getCurrentContentComponent(), tabs().getTabContentComponent(8));
}

// A tab brought back to the front gives the keyboard focus back to the
// component inside it that had it last.
TEST_F(TabsInAWindow, ATabBroughtBackGivesTheFocusBackToWhatHadItInside) {
    show(sub(100, "a"), 1);
    tabs().updateTabs();
    ASSERT_TRUE(shown()) << system->grab->failure();
    juce::Component *acanvas = tabs().getTabContentComponent(1);
    ASSERT_NE(acanvas, nullptr);
    juce::TextEditor field;
    field.setBounds(10, 10, 100, 20);
    acanvas->addAndMakeVisible(field);
    press(centre_of_tab(1));
    release(centre_of_tab(1));
    ASSERT_TRUE(field.isShowing());
    field.grabKeyboardFocus();
    // The desktop tells focus listeners asynchronously.
    TabData *record = nullptr;
    for (TabData *r : tabs().tabdata)
        if (r->component == acanvas)
            record = r;
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(window::pump_until([&] { return record->lastfocused.get() == &field; }));
    tabs().setCurrentTabIndex(0);
    EXPECT_FALSE(field.isShowing());
    tabs().setCurrentTabIndex(1);
    EXPECT_TRUE(window::pump_until([&] { return field.hasKeyboardFocus(false); }));
    acanvas->removeChildComponent(&field);
}

// Under the program's look, the bar past the tabs shows the bar's own
// background: the inactive tab colour between its top and bottom lines.
TEST_F(TabsInAWindow, UnderTheProgramsLookTheBarPastTheTabsIsTheBarBackground) {
    // Channels stored so that times 255, truncated, they give the byte.
    auto colour = [](const char *name, int r, int g, int b) {
        auto channel = [](int v) { return (v + 0.5) / 255.0; };
        const jrgba rgba = {channel(r), channel(g), channel(b), 1.0};
        jcolor_new(gensym(name), &rgba, &rgba, 1, nullptr, nullptr);
    };
    colour("patcher_inactive_tab", 210, 210, 214);
    colour("patcher_tab_top_line", 100, 0, 0);
    colour("patcher_tab_bottom_line", 0, 100, 0);
    QorLookAndFeel look;
    tabs().setLookAndFeel(&look);
    show(sub(100, "a"), 1);
    tabs().updateTabs();
    ASSERT_TRUE(shown()) << system->grab->failure();
    juce::Component &window = *tabs().getTopLevelComponent();
    ASSERT_TRUE(system->grab->paint_now(window));
    const juce::Image image = system->grab->pixels_of(window);
    ASSERT_TRUE(image.isValid());
    const int x = tabs().getWidth() - 10;
    EXPECT_EQ(image.getPixelAt(x, 12), juce::Colour(210, 210, 214));
    // The top and bottom lines, blended into their rows.
    const juce::Colour top = image.getPixelAt(x, 1), bottom = image.getPixelAt(x, 25);
    EXPECT_GT(top.getRed(), top.getGreen()) << top.toString();
    EXPECT_GT(bottom.getGreen(), bottom.getRed()) << bottom.toString();
    // Only the bar: the page below is the canvas's.
    EXPECT_NE(image.getPixelAt(x, 40), juce::Colour(210, 210, 214));
    tabs().setLookAndFeel(nullptr);
}

} // namespace
