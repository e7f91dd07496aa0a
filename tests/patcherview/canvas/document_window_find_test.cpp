// Find in a document's real window: the find bar slides in with the
// search's result texts, a click on Next selects the box found and its
// sizing handles show on the X server's pixels; the second result
// text pops up the subpatchers with matches, and the one chosen
// with keys opens in its own window searching the same text. Like every
// window test it lives with the canvas's, which run before anything else
// in the process speaks to a display.
#include "support/document_window_harness.h"
#include "support/test_paths.h"
#include "support/menu_driver.h"
#include "support/test_theme.h"
#include "support/window_settle.h"

#include "patcher/patchers/patcher_object.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_sizing_component.h"
#include "patcherview/view/patcherview_object.h"
#include "windows/frame/bars/find_component.h"
#include "windows/frame/patcher_frame_component.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jpopupmenu.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/qelem.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;
using qor::test::pump_until;
using qor::test::with_menu;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// The document's first box, the one the top patcher finds: (60, 60, 80, 22).
constexpr double kX = 60, kY = 60, kW = 80;

std::vector<std::string> &hovered() {
    static std::vector<std::string> list;
    return list;
}

void record_hover(void *, const char *text, int, int, int, int separator, void *) {
    if (!separator)
        hovered().push_back(text);
}

class DocumentWindowFind : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("find_document.qorpat"))) << harness.failure();
        view = reinterpret_cast<patcherview *>(harness.view());
        frame = dynamic_cast<PatcherFrameComponent *>(view->v_frame);
        ASSERT_NE(frame, nullptr);
        object_method(harness.view(), gensym("executefind"), const_cast<char *>("thispatcher"));
        sysqelem_dequeue();
        ASSERT_TRUE(settled()) << harness.failure();
        bar = frame->getFindBar();
        ASSERT_NE(bar, nullptr);
    }
    bool settled() {
        auto &animator = juce::Desktop::getInstance().getAnimator();
        const bool done = pump_until([&] {
            return !animator.isAnimating() && !frame->isWindowAnimating() && !frame->isPatcherAnimating();
        });
        return done && harness.paint_now();
    }
    // The middle of a component of the window, in the window's pixels.
    juce::Point<float> centre_of(juce::Component &c) {
        return harness.window()->getLocalPoint(&c, c.getLocalBounds().getCentre()).toFloat();
    }

    DocumentWindowHarness harness;
    patcherview *view = nullptr;
    PatcherFrameComponent *frame = nullptr;
    FindComponent *bar = nullptr;
};

TEST_F(DocumentWindowFind, NextSelectsTheBoxFoundAndItsHandlesShow) {
    EXPECT_TRUE(frame->isFindVisible());
    EXPECT_EQ(bar->getFindText(), "thispatcher");
    EXPECT_EQ(bar->getResult1Label().getText(), "1 match");
    EXPECT_EQ(bar->getResult2Label().getText(), "(2 subpatchers have matches)");
    ASSERT_EQ(view->v_findcount, 1);
    object *found = static_cast<object *>(atom_getobj(view->v_findresults));
    ASSERT_EQ(object_attr_getsym(found, gensym("id")), gensym("obj-1"));
    const juce::Image before = harness.pixels();
    ASSERT_TRUE(before.isValid());

    harness.click(centre_of(bar->getNextButton()));
    ASSERT_TRUE(settled()) << harness.failure();
    EXPECT_EQ(view->v_findindex, 0);
    PatcherComponent *canvas = harness.canvas();
    EXPECT_TRUE(canvas->hasKeyboardFocus(true)) << "the canvas takes the keys after a step";
    const juce::Image after = harness.pixels();
    if (const char *out = std::getenv("QOR_FIND_PNG")) {
        juce::FileOutputStream stream{juce::File(out)};
        stream.setPosition(0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream(after, stream);
    }
    // The box's four corner handles, white at 0.7 over the box and the
    // canvas, light where nothing was lit before.
    ASSERT_EQ(canvas->getBoxSizingComponents().size(), 4u);
    int changed = 0;
    for (const auto &h : canvas->getBoxSizingComponents()) {
        const juce::Point<int> at = centre_of(*h).toInt();
        const juce::Point<float> corner = harness.window_point(
            h->getPosition() == SIZING_TOPLEFT || h->getPosition() == SIZING_BOTTOMLEFT ? kX : kX + kW, kY);
        EXPECT_NEAR(float(at.x), corner.x, 1.5f);
        const juce::Colour was = before.getPixelAt(at.x, at.y), now = after.getPixelAt(at.x, at.y);
        changed += !qor::test::near_rgb(now, was, 3);
        EXPECT_GE(now.getBrightness(), 0.7f) << at.x << "," << at.y << ": " << now.toDisplayString(true);
    }
    EXPECT_GE(changed, 3) << "the handles over the box's dark frame were not there before";
    // Done hides the bar again.
    harness.click(centre_of(bar->getDoneButton()));
    ASSERT_TRUE(settled()) << harness.failure();
    EXPECT_FALSE(frame->isFindVisible());
    EXPECT_EQ(object_method(harness.view(), gensym("find_active")), nullptr);
}

TEST_F(DocumentWindowFind, TheResultsMenuOpensTheChosenSubpatcherSearching) {
    hovered().clear();
    jpopupmenu_setitemcallback(record_hover, nullptr);
    bool driven = false;
    with_menu(
        [&] {
            bar->resultLabelClicked(&bar->getResult2Label());
            return 0;
        },
        [](juce::Component &menu) {
            menu.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::downKey));
            menu.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
        },
        &driven);
    jpopupmenu_setitemcallback(nullptr, nullptr);
    ASSERT_TRUE(driven) << "the menu never came up";
    // The first item is the first subpatcher with matches, its count
    // after its description.
    ASSERT_EQ(view->v_findsubcount, 2);
    object *chosen = jpatcher_frompatcherid(atom_getsym(view->v_findsubresults));
    ASSERT_NE(chosen, nullptr);
    const qlong n = atom_getlong(view->v_findsubresults + 1);
    ASSERT_EQ(hovered().size(), 1u);
    const std::string tail = n == 1 ? " (1 match)" : " (" + std::to_string(n) + " matches)";
    EXPECT_TRUE(hovered()[0].size() > tail.size() &&
                hovered()[0].compare(hovered()[0].size() - tail.size(), tail.size(), tail) == 0)
        << hovered()[0];

    // It opened in a window of its own, unlocked, with the same text
    // searched there.
    auto *target = reinterpret_cast<patcherview *>(jpatcher_get_firstview(chosen));
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target, view);
    EXPECT_TRUE(target->v_visible);
    EXPECT_EQ(target->v_locked, 0);
    sysqelem_dequeue();
    EXPECT_EQ(target->v_findcount, n);
    auto *target_frame = dynamic_cast<PatcherFrameComponent *>(target->v_frame);
    ASSERT_NE(target_frame, nullptr);
    EXPECT_EQ(target_frame->getFindBar()->getFindText(), "thispatcher");
    EXPECT_EQ(target_frame->getFindBar()->getResult1Label().getText(),
              n == 1 ? juce::String("1 match") : juce::String(n) + " matches");
    object_method(chosen, gensym("wclose"));
}

} // namespace
