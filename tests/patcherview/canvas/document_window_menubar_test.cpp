// The menu bar on a document's real window: a bar made from native menu
// records shows above the patcher without moving the canvas on the
// screen (so the saved rectangle does not depend on it); the pointer,
// through the window's peer, opens a bar menu and, through the pop-up's
// own peer, highlights and chooses an item, whose id reaches the command
// processing; Ctrl and the item's key, through the peer, reach it too;
// "hasmenu" 0 takes the bar away. While a context menu is up, a timer's
// event counts as the outermost one. Like every window test it lives with
// the canvas's, which run before anything else in the process speaks to
// a display.
#include "support/menu_driver.h"
#include "support/test_paths.h"
#include "support/test_theme.h"
#include "support/document_window_harness.h"
#include "support/window_settle.h"
#include "tests/windows/menubar/menubar_fixture.h"

#include "patcherview/canvas/patcher_component.h"
#include "styles/colors/jcolor.h"
#include "styles/colors/jcolor_juce.h"
#include "windows/menubar/popup_menus.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;
using qor::test::ProcessedIds;
using qor::test::pump_until;
using qor::test::highlight_menu_item;
using qor::test::open_menu_window;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

constexpr int kW = 360, kH = 240;
const juce::Colour kCanvas = juce::Colour::fromFloatRGBA(0.8f, 0.6f, 0.4f, 1.0f);

bool near(juce::Colour a, juce::Colour b) { return qor::test::near_rgb(a, b, 3); }

// Hears which items a bar menu highlights.
struct RecordingModel : QorMenuModel {
    std::vector<int> highlighted;
    void menuItemHighlighted(int id) override {
        highlighted.push_back(id);
        QorMenuModel::menuItemHighlighted(id);
    }
};

class DocumentWindowMenuBar : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("box_frame.qorpat"))) << harness.failure();
        window = harness.window();
        ASSERT_NE(window, nullptr);
        canvasBefore = harness.canvas()->getScreenBounds();
        contentBefore = window->getContentBounds();
        ASSERT_EQ(window->getMenuBarComponent(), nullptr) << "no bar before one is installed";

        juce::Desktop::getInstance(); // goes after the model at the toolkit's end
        model = new RecordingModel;
        s_jm_current = model;
        file = jm_new(0, "File");
        for (auto [text, id] : {std::pair{"New", 101}, {"Open", 102}, {"Third", 103}}) {
            jm_appenditem(file, text);
            jm_setcmdid(file, jm_itemcount(file), id);
        }
        edit = jm_new(0, "Edit");
        jm_appenditem(edit, "Undo");
        jm_setcmdid(edit, 1, 201);
        jm_insertmenu(file, 0);
        jm_insertmenu(edit, 0);
        jm_setshortcut(nullptr, 103, 1, 'k', 0, 0);
        jm_setbar(jm_getbar());
        // The window grows by the bar: its new shape has to be taken before
        // a menu opens, or it arrives as a drag of the title bar, which
        // closes menus.
        qor::test::take_window_events();
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
    }
    void TearDown() override {
        juce::PopupMenu::dismissAllActiveMenus();
        if (model) {
            jm_setbar(nullptr);
            jm_destroybar(model);
        }
        if (file)
            jm_delete(file);
        if (edit)
            jm_delete(edit);
    }
    juce::Colour pixel(int x, int y) {
        juce::Image image = harness.pixels();
        return image.isValid() ? image.getPixelAt(x, y) : juce::Colour();
    }
    // Pointer events through the pop-up's own peer, at its local point.
    void pointer(juce::Component &menu, juce::Point<float> at, bool down) {
        juce::ComponentPeer *peer = menu.getPeer();
        ASSERT_NE(peer, nullptr);
        harness.wait(DocumentWindowHarness::step_ms);
        const auto mods = down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)
                               : juce::ModifierKeys();
        // A menu reads the button from the toolkit's record of the
        // modifiers, which the native window updates for real events.
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                               juce::MouseInputSource::defaultPressure, 0.0f, harness.now());
        qor::test::settle_windows();
    }

    // Real time passes with the message loop running.
    static void pause(juce::uint32 ms) {
        const auto start = juce::Time::getMillisecondCounter();
        pump_until([&] { return juce::Time::getMillisecondCounter() > start + ms; });
    }

    DocumentWindowHarness harness;
    QorTopLevelWindow *window = nullptr;
    juce::Rectangle<int> canvasBefore, contentBefore;
    RecordingModel *model = nullptr;
    t_jm *file = nullptr;
    t_jm *edit = nullptr;
    ProcessedIds processed;
};

TEST_F(DocumentWindowMenuBar, TheBarShowsAboveThePatcherWhichStaysWhereItWas) {
    juce::Component *bar = window->getMenuBarComponent();
    ASSERT_NE(bar, nullptr);
    const int h = QorTopLevelWindow::menuBarHeight;
    EXPECT_EQ(bar->getBounds(), juce::Rectangle<int>(0, 0, kW, h));
    EXPECT_EQ(window->getHeight(), kH + h);
    EXPECT_EQ(harness.canvas()->getScreenBounds(), canvasBefore)
        << "the bar is decoration: the patcher keeps its place on the screen";
    qrect r{};
    ASSERT_EQ(object_method(harness.window_object(), gensym("getrect"), &r), reinterpret_cast<void *>(-1));
    EXPECT_EQ(juce::Rectangle<int>(int(r.x), int(r.y), int(r.width), int(r.height)), contentBefore);
    EXPECT_FALSE(near(pixel(kW / 2, h / 2), kCanvas));
    EXPECT_TRUE(near(pixel(kW / 2, h + 5), kCanvas));

    object_attr_setlong(harness.window_object(), gensym("hasmenu"), 0);
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    EXPECT_EQ(window->getMenuBarComponent(), nullptr);
    EXPECT_EQ(window->getHeight(), kH);
    EXPECT_EQ(harness.canvas()->getScreenBounds(), canvasBefore);
    EXPECT_TRUE(near(pixel(kW / 2, 5), kCanvas));
    object_attr_setlong(harness.window_object(), gensym("hasmenu"), 1);
    EXPECT_NE(window->getMenuBarComponent(), nullptr);
    EXPECT_EQ(harness.canvas()->getScreenBounds(), canvasBefore);
}

TEST_F(DocumentWindowMenuBar, ThePointerOpensABarMenuAndChoosesAnItem) {
    harness.canvas()->grabKeyboardFocus();
    harness.click({12.0f, 12.0f}); // on "File"
    juce::Component::SafePointer<juce::Component> menu;
    ASSERT_TRUE(pump_until([&] { return (menu = open_menu_window()) != nullptr; }))
        << "the bar menu opens";
    model->highlighted.clear();
    ASSERT_GE(menu->getNumChildComponents(), 3);
    const auto at = menu->getChildComponent(2)->getBounds().getCentre().toFloat();
    pointer(*menu, at, false);
    ASSERT_TRUE(menu) << "the menu stays up under the pointer";
    pointer(*menu, at.translated(3.0f, 0.0f), false);
    ASSERT_TRUE(menu);
    EXPECT_EQ(model->highlighted, std::vector<int>({103})) << "reported once";
    // The toolkit takes no click in the first quarter second of a menu,
    // and watches the button on its own timer: the button stays down
    // for a few of its ticks.
    pause(300);
    ASSERT_TRUE(menu) << "the menu stays up while nothing happens";
    pointer(*menu, at, true);
    pause(150);
    if (menu)
        pointer(*menu, at, false);
    pump_until([&] { return !processed.heard.empty(); });
    ASSERT_FALSE(processed.heard.empty()) << "the choice arrives";
    EXPECT_EQ(processed.heard[0].first, 103);
    EXPECT_EQ(open_menu_window(), nullptr);
}

TEST_F(DocumentWindowMenuBar, CtrlAndTheItemsKeyReachTheCommand) {
    harness.key(juce::KeyPress('k', juce::ModifierKeys::commandModifier, 'k'));
    ASSERT_TRUE(pump_until([&] { return !processed.heard.empty(); }));
    EXPECT_EQ(processed.heard[0].first, 103);
    processed.heard.clear();
    harness.key(juce::KeyPress('k', juce::ModifierKeys(), 'k'));
    qor::test::settle_windows();
    EXPECT_TRUE(processed.heard.empty()) << "without Ctrl the key is the canvas's";
}

// A menu of the command model pops up as the program's own menus do: in
// the first standard style, on the theme's menu colours.
TEST_F(DocumentWindowMenuBar, AModelMenuPopsUpInTheProgramsOwnLook) {
    // Colours of the test's own, so that only the theme can give them.
    struct Set {
        const char *name;
        jrgba mine, before;
    } sets[] = {{"menu_background", {0.2, 0.8, 0.3, 1}, {}},
                {"menu_highlighted_background", {0.9, 0.1, 0.6, 1}, {}}};
    for (Set &c : sets) {
        jcolor_getcolor(gensym(c.name), &c.before, nullptr);
        jcolor_new(gensym(c.name), &c.mine, &c.mine, 1, nullptr, nullptr);
    }
    struct Restore {
        Set (&sets)[2];
        ~Restore() {
            for (Set &c : sets)
                jcolor_new(gensym(c.name), &c.before, &c.before, 1, nullptr, nullptr);
        }
    } restore{sets};
    juce::Colour want, want_hi;
    jcolor_getjucecolor(gensym("menu_background"), want);
    jcolor_getjucecolor(gensym("menu_highlighted_background"), want_hi);

    struct Probe : juce::Timer {
        DocumentWindowHarness *harness = nullptr;
        juce::Image shot;
        juce::Rectangle<int> first, second;
        void timerCallback() override {
            juce::Component *menu = open_menu_window();
            if (!menu || menu->getNumChildComponents() < 2)
                return;
            stopTimer();
            // The menu opens at the pointer, wherever an earlier test left
            // it, and may already highlight the row under it: the first
            // row is highlighted by name, not by a key counted from none.
            highlight_menu_item(*menu, "New");
            first = menu->getChildComponent(0)->getBounds();
            second = menu->getChildComponent(1)->getBounds();
            shot = harness->pixels_of(*menu);
            juce::PopupMenu::dismissAllActiveMenus();
        }
    } probe;
    probe.harness = &harness;
    probe.startTimer(10);
    EXPECT_EQ(jm_popup(file, harness.canvas(), 0, 0, 1, 0), 0);
    probe.stopTimer();
    ASSERT_TRUE(probe.shot.isValid()) << "the menu was seen";
    EXPECT_TRUE(near(probe.shot.getPixelAt(probe.second.getRight() - 3, probe.second.getCentreY()), want))
        << "the theme's menu background";
    EXPECT_TRUE(near(probe.shot.getPixelAt(probe.first.getX() + 3, probe.first.getCentreY()), want_hi))
        << "the highlighted row in the theme's colour";
}

// The menu tracks in a nested loop; events dispatched there count from 0,
// so a timer firing meanwhile sees the depth it sees at the outermost
// level, whatever was in progress when the menu opened.
TEST_F(DocumentWindowMenuBar, WhileAContextMenuTracksATimerCountsAsOutermost) {
    struct Probe : juce::Timer {
        int depth = -1;
        bool dismiss = false;
        void timerCallback() override {
            stopTimer();
            depth = juce::MessageManager::getInstance()->getEventContextDepth();
            if (dismiss)
                juce::PopupMenu::dismissAllActiveMenus();
        }
    } outermost, tracking;
    auto *mm = juce::MessageManager::getInstance();
    ASSERT_EQ(mm->getEventContextDepth(), 0);
    outermost.startTimer(20);
    ASSERT_TRUE(pump_until([&] { return outermost.depth >= 0; }));
    ASSERT_GT(outermost.depth, 0) << "a timer's callback is an event";

    mm->setEventContextDepth(3); // as if opened from inside three events
    tracking.dismiss = true;
    tracking.startTimer(50);
    EXPECT_EQ(jm_popup(file, harness.canvas(), 0, 0, 1, 0), 0) << "dismissed: nothing chosen";
    tracking.stopTimer();
    EXPECT_EQ(tracking.depth, outermost.depth);
    EXPECT_EQ(mm->getEventContextDepth(), 3) << "put back once the menu is gone";
    mm->setEventContextDepth(0);
}

} // namespace
