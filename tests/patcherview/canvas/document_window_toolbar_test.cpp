// A document's window with the shipped "patchereditor" toolbars: the top
// toolbar shows the file's icons recoloured for the theme and the state,
// the bottom one its buttons and search field; the pin, clicked through
// the window's peer, unpins the bottom toolbar, which then slides in while
// the pointer (moved on the X server, as a hand moves it) rests near the
// window's bottom edge and slides out once it has left. Timers are awaited
// by running the message loop until the toolbar's state changes, with a
// deadline; pixels come from the X server.
#include "support/test_theme.h"
#include "support/document_window_harness.h"
#include "support/window_settle.h"

#include "files/search/path_cache.h"
#include "patcherview/view/patcherview_object.h"
#include "windows/frame/patcher_frame_component.h"
#include "windows/menus/jmenu.h"
#include "windows/toolbars/patcher_toolbar_component.h"
#include "windows/toolbars/patcher_toolbar_item_component.h"
#include "windows/toolbars/patcher_toolbar_listeners.h"
#include "windows/toolbars/toolbar_control_component.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include "support/fake_input.h"

#include <cstdlib>
#include <string>

namespace {

using qor::test::DocumentWindowHarness;
using qor::test::pump_until;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// The toolbar's theme colours, set by the test so that the pixels it
// expects are its own numbers.
const qor::test::ThemeColour kTheme[] = {
    {"toolbar_background_active", 60, 70, 80},   {"toolbar_background_inactive", 90, 90, 90},
    {"toolbar_enabled_off", 230, 230, 220},      {"toolbar_enabled_on", 250, 200, 40},
    {"toolbar_disabled_active", 140, 150, 160},  {"toolbar_disabled_inactive", 120, 120, 120},
    {"toolbar_searchbar_background", 40, 40, 40}, {"toolbar_searchbar_text", 220, 220, 220},
    {"toolbar_searchbar_hilite", 80, 120, 200},  {"toolbar_searchbar_emptytext", 150, 150, 150},
    {"qorwindow_posttext", 240, 240, 240},       {"yellowpin", 250, 220, 0},
};

juce::Colour theme(const char *name) { return qor::test::theme_colour_in(kTheme, name); }

bool near(juce::Colour a, juce::Colour b) { return qor::test::near_rgb(a, b, 3); }

// The pointer on the test's own X server, moved as a hand moves it: the
// toolbar's timers read where it really is.
struct FakeInputHolder {
    qor::test::FakeInput input{std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""};
};

class DocumentWindowToolbar : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        jmenu_init();
        int16_t interfaces = 0, icons = 0;
        ASSERT_EQ(path_frompathname(QOR_RESOURCES_DIR "/interfaces", &interfaces, nullptr), 0);
        ASSERT_EQ(jmenu_interface_fromfile("qorinterface.json", interfaces), 0);
        qor::test::install_theme(kTheme);
        ASSERT_EQ(path_frompathname(QOR_RESOURCES_DIR "/interfaces/icons", &icons, nullptr), 0);
        if (!path_getcache())
            path_buildcache();
        ASSERT_EQ(pathcache_fast_addfolder(path_getcache(), icons), 0);
        icons_ = icons;
        ASSERT_TRUE(harness.open(fixture("toolbar_window.qorpat"))) << harness.failure();
        frame = dynamic_cast<PatcherFrameComponent *>(reinterpret_cast<patcherview *>(harness.view())->v_frame);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->getToolbarMode(), PatcherToolbarComponent::dynamicToolbars);
        ASSERT_TRUE(settled());
    }
    void TearDown() override {
        if (icons_)
            pathcache_fast_removefolder(path_getcache(), icons_);
    }
    bool settled() {
        auto &animator = juce::Desktop::getInstance().getAnimator();
        const bool done = pump_until([&] { return !animator.isAnimating() && !frame->isWindowAnimating(); });
        return done && harness.paint_now();
    }
    // A component's rectangle in the window's pixels.
    juce::Rectangle<int> in_window(juce::Component &c) {
        return harness.window()->getLocalArea(&c, c.getLocalBounds());
    }
    juce::Colour pixel(juce::Point<int> p) {
        juce::Image image = harness.pixels();
        return image.isValid() ? image.getPixelAt(p.x, p.y) : juce::Colour();
    }

    DocumentWindowHarness harness;
    PatcherFrameComponent *frame = nullptr;
    int16_t icons_ = 0;
};

TEST_F(DocumentWindowToolbar, ShippedToolbarsShowTheirItemsRecolouredIcons) {
    PatcherToolbarComponent *top = frame->getPatcherToolbarComponent(PatcherToolbarComponent::top);
    PatcherToolbarComponent *bottom = frame->getPatcherToolbarComponent(PatcherToolbarComponent::bottom);
    ASSERT_EQ(top->getNumItems(), 3);
    ASSERT_EQ(bottom->getNumItems(), 3);
    EXPECT_EQ(frame->getPatcherToolbarComponent(PatcherToolbarComponent::left)->getNumItems(), 0);
    EXPECT_TRUE(top->isVisible());
    EXPECT_EQ(top->getHeight(), PatcherToolbarComponent::thickness);
    PatcherToolbarItemComponent *newpatcher = top->getToolbarItemComponent(gensym("newpatcher"));
    PatcherToolbarItemComponent *open = top->getToolbarItemComponent(gensym("open"));
    ASSERT_NE(newpatcher, nullptr);
    ASSERT_NE(open, nullptr);
    // Room to spare: the items grow to their largest size.
    EXPECT_EQ(newpatcher->getWidth(), 37);
    EXPECT_EQ(open->getWidth(), 37);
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
