/*
** tests/browser/calendar/calendar_window_test.cpp
** The calendar window on the display, driven as a user drives it: the
** toolbar's calendar button opens it over the patcher window, a click on
** "Stream View" shows the events by age under their headers, a click
** left of a header folds it while a click further right only selects it,
** an event recorded while it shows appears at once, and the button
** closes it again.
*/
#include "calendar_fixture.h"
#include "tests/windows/dialogs/dialog_driver.h"

#include "browser/calendar/calendar_stream_component.h"
#include "browser/calendar/calendar_window.h"
#include "objects/objects_entries.h"
#include "support/document_window_harness.h"
#include "support/test_theme.h"
#include "support/shipped_interface.h"
#include "support/test_paths.h"
#include "files/search/path_cache.h"
#include "support/window_settle.h"
#include "windows/auxiliary/popup_holder_window.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/pathlist.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <typeinfo>

namespace {

using namespace qor::test::calendar;
using qor::test::pump_until;

juce::Component *find_named_type(juce::Component &parent, const char *type) {
    for (juce::Component *c : parent.getChildren()) {
        if (std::string(typeid(*c).name()).find(type) != std::string::npos)
            return c;
        if (juce::Component *deeper = find_named_type(*c, type))
            return deeper;
    }
    return nullptr;
}

// The pop-over grows into place for half a second: clicks wait for it.
void let_it_settle() {
    const auto start = std::chrono::steady_clock::now();
    pump_until([&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(700); });
}

PopupHolderWindow *holder_window() {
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto *w = dynamic_cast<PopupHolderWindow *>(desktop.getComponent(i)); w && w->isShowing())
            return w;
    return nullptr;
}

const qor::test::ThemeColour kTheme[] = {
    {"inspector_header_background", 200, 210, 220},
    {"inspector_headerline", 20, 40, 160},
    {"inspector_background", 250, 250, 240},
    {"refbar_stripe2", 230, 200, 200},
    {"inspector_selectedrow", 120, 200, 120},
    {"qorwindow_posttext", 10, 10, 10},
    {"toolbar_enabled_off", 90, 90, 90},
    {"toolbar_active_unique", 0, 150, 100},
    {"browser_background", 240, 240, 240},
};

juce::Colour theme(const char *name) { return qor::test::theme_colour_in(kTheme, name); }

class CalendarWindowOnScreen : public Calendar {
protected:
    void TearDown() override {
        if (harness.view() && calendarwindow_isshowing(harness.view()))
            calendarwindow_show(harness.view());
        let_it_settle(); // the closing pop-over fades out first
        Calendar::TearDown();
    }
    bool open_patcher() {
        if (harness.no_display())
            return false;
        qor::test::install_theme(kTheme);
        calendargrid_initclass(); // as the interface classes' step makes them
        svgcolor_initclass();
        comment_initclass();
        EXPECT_TRUE(harness.ready()) << harness.failure();
        // The shipped toolbars, and the icons the tabs show.
        EXPECT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
        int16_t icons = 0;
        EXPECT_EQ(path_frompathname((std::string(QOR_RESOURCES_DIR) + "/interfaces/icons").c_str(), &icons, nullptr), 0);
        if (!path_getcache())
            path_buildcache();
        pathcache_fast_addfolder(path_getcache(), icons);
        temp.put("calendar.qorpat", R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
            "rect" : [ 60.0, 60.0, 640.0, 480.0 ], "boxes" : [ ], "lines" : [ ] } })");
        return harness.ready() && harness.open(temp.full("calendar.qorpat"));
    }
    // The toolbar's calendar button, pressed as a user presses it.
    void press_calendar_button() {
        juce::Component *button = find_named_type(*harness.window(), "ToolbarCalendarComponent");
        ASSERT_NE(button, nullptr) << "the shipped top toolbar has a calendar button";
        const auto centre = harness.window()->getLocalArea(button, button->getLocalBounds()).getCentre();
        harness.click(centre.toFloat());
    }
    // Pointer events at a point of the pop-up's patcher, through its window.
    void click_in_popup(juce::Point<float> at) {
        juce::ComponentPeer *peer = holder ? holder->getPeer() : nullptr;
        ASSERT_NE(peer, nullptr);
        for (auto mods : {juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                          juce::ModifierKeys()}) {
            harness.wait(20);
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                   juce::MouseInputSource::defaultPressure, 0.0f, harness.now());
        }
        harness.wait(400); // no double click with the next
    }
    juce::Point<float> in_popup(CalendarStreamComponent &stream, int x, int y) {
        return holder->getLocalPoint(&stream, juce::Point<int>(x, y)).toFloat();
    }
    // A point of the pop-up's patcher: the stream stands at (0, 30) in it.
    juce::Point<float> in_patcher(int x, int y) {
        auto *stream = find_child<CalendarStreamComponent>(*holder);
        return stream ? in_popup(*stream, x, y - 30) : juce::Point<float>();
    }
    qor::test::DocumentWindowHarness harness;
    PopupHolderWindow *holder = nullptr;
};

TEST_F(CalendarWindowOnScreen, TheButtonOpensItsStreamFoldsHeadersFollowsTheCalendarAndCloses) {
    add_on(at(2024, 3, 29, 9), "a.qorpat", "document");
    add_on(at(2024, 3, 30, 9), "b.qorpat", "project");
    add_on(at(2024, 3, 30, 10), "c.qorpat", "document");
    qor::calendar::setnow(at(2024, 3, 30, 12));
    if (!open_patcher())
        GTEST_SKIP() << "no display";
    ASSERT_EQ(qor::calendar::window_tab(), 0);

    press_calendar_button();
    ASSERT_TRUE(calendarwindow_isshowing(harness.view()));
    ASSERT_TRUE(pump_until([&] { return (holder = holder_window()) != nullptr; }));
    let_it_settle();
    auto *stream = find_child<CalendarStreamComponent>(*holder);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->isShowing()) << "the grid is the first tab";

    click_in_popup(in_patcher(180, 15)); // "Stream View"
    EXPECT_EQ(qor::calendar::window_tab(), 1);
    ASSERT_TRUE(pump_until([&] { return stream->isShowing(); }));
    juce::TreeView &tree = stream->tree();
    EXPECT_EQ(tree.getNumRowsInTree(), 5) << "today with two rows, yesterday with one";
    const juce::Image shown = harness.pixels_of(*holder);
    ASSERT_TRUE(shown.isValid());
    auto pixel = [&](int x, int y) {
        const juce::Point<int> p = holder->getLocalPoint(stream, juce::Point<int>(x, y));
        return shown.getPixelAt(p.x, p.y);
    };
    const struct {
        int y;
        const char *colour;
    } rows[] = {{72, "inspector_headerline"},          // the second header's top line
                {84, "inspector_header_background"},   // and its body
                {36, "inspector_background"},          // today's first row
                {60, "refbar_stripe2"}};               // its second, striped
    for (const auto &r : rows)
        EXPECT_TRUE(qor::test::near_rgb(pixel(200, r.y), theme(r.colour), 3)) << r.colour;

    click_in_popup(in_popup(*stream, 25, 12)); // on today's header, right of the fold mark
    EXPECT_EQ(tree.getNumRowsInTree(), 5) << "a click at 25 only selects";
    click_in_popup(in_popup(*stream, 20, 12));
    EXPECT_EQ(tree.getNumRowsInTree(), 3) << "a click at 20 folds today";
    click_in_popup(in_popup(*stream, 20, 12));
    EXPECT_EQ(tree.getNumRowsInTree(), 5);

    add_on(at(2024, 3, 30, 11), "lesson.qorpat", "lesson", "lesson");
    EXPECT_EQ(tree.getNumRowsInTree(), 6) << "the new event is listed without anything else done";

    press_calendar_button();
    EXPECT_FALSE(calendarwindow_isshowing(harness.view()));
    // The next window opens on the stream, as it was left; "Grid View"
    // goes back.
    holder = nullptr;
    EXPECT_EQ(calendarwindow_show(harness.view()), 1);
    EXPECT_EQ(qor::calendar::window_tab(), 1);
    ASSERT_TRUE(pump_until([&] { return (holder = holder_window()) != nullptr; }));
    let_it_settle();
    click_in_popup(in_patcher(60, 15));
    EXPECT_EQ(qor::calendar::window_tab(), 0);
    EXPECT_EQ(calendarwindow_show(harness.view()), 0);
}

} // namespace
