// "jgraphics_tester" in a patcher window on the test's own X server: the
// samples, patterns and gradients it paints, as the window shows them, and
// an SVG file read by name (upper-case suffix) after the deferred load.
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/mgraphics.h"
#include "qor/patcher.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "support/atom_builders.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using qor::test::F;
using qor::test::L;
using qor::test::S;

// One tester box at (10, 10), 128 x 128 (its class's size).
const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 40.0, 40.0, 400.0, 300.0 ], "locked" : 1,
    "boxes" : [ { "box" : { "id" : "obj-1", "qorclass" : "jgraphics_tester",
    "numinlets" : 1, "numoutlets" : 0, "patching_rect" : [ 10.0, 10.0, 128.0, 128.0 ] } } ],
    "lines" : [ ] } })";

const char *kRedSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                      R"(<rect x="0" y="0" width="10" height="10" fill="#ff0000"/></svg>)";

class TesterWindow : public testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        jgraphics_tester_initclass();
        folder.put("tester.qorpat", kDocument);
        ASSERT_TRUE(harness.open(folder.full("tester.qorpat"))) << harness.failure();
        box = jpatcher_get_firstobject(harness.patcher());
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(object_classname(jbox_get_object(box)), gensym("jgraphics_tester"));
    }
    void send(const char *selector, std::vector<atom> args = {}) {
        object_method_typed(jbox_get_object(box), gensym(selector), qlong(args.size()),
                            args.data(), nullptr);
    }
    // The colour the window shows at a point of the box, after a main
    // queue pass (deferred reads) and a redraw pass as the main thread runs
    // them.
    juce::Colour seen(int x, int y) {
        sched_dequeue();
        sysqelem_dequeue();
        if (!harness.paint_now())
            return {};
        const juce::Image image = harness.pixels();
        const juce::Point<float> p = harness.window_point(10 + x, 10 + y);
        return image.getPixelAt(int(p.x), int(p.y));
    }
    // The window comes to show the colour there (redraws run on the loop).
    bool shows(int x, int y, int r, int g, int b, int tolerance = 16) {
        return qor::test::pump_until([&] { return near(seen(x, y), r, g, b, tolerance); });
    }
    // Runs the loop for a while: the redraws asked for have run after it.
    void pump_for(int ms) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        qor::test::pump_until([&] { return std::chrono::steady_clock::now() > bound; });
    }
    static bool near(juce::Colour c, int r, int g, int b, int tolerance = 12) {
        return std::abs(c.getRed() - r) <= tolerance && std::abs(c.getGreen() - g) <= tolerance &&
               std::abs(c.getBlue() - b) <= tolerance;
    }

    qor::test::DocumentWindowHarness harness;
    qor::test::TempFolder folder{"qor_tester"};
    object *box = nullptr;
};

TEST_F(TesterWindow, ASampleIsPaintedInTheBoxAndIndexesOutsideKeepIt) {
    send("int", {L(30)});
    EXPECT_TRUE(shows(64, 2, 255, 255, 255)) << "the gradient's white top";
    EXPECT_TRUE(shows(64, 125, 0, 0, 0)) << "its black bottom";
    EXPECT_TRUE(shows(64, 64, 128, 128, 128));
    send("int", {L(31)});
    send("int", {L(-1)});
    pump_for(300);
    EXPECT_TRUE(near(seen(64, 125), 0, 0, 0, 16)) << "still the gradient";
}

TEST_F(TesterWindow, PatternsFillTheBoxAndAGradientWaitsForTwoStops) {
    send("paintmeth", {S("none")});
    send("setpattern", {L(0), L(1), L(0)});
    EXPECT_TRUE(shows(64, 64, 0, 255, 0)) << "a solid green pattern";
    send("setpattern", {S("linear"), L(0), L(0), L(0), L(128)});
    send("addcolorstop", {L(0), L(1), L(0), L(0)});
    EXPECT_TRUE(qor::test::pump_until([&] { return !near(seen(64, 64), 0, 255, 0); }));
    pump_for(300);
    const juce::Colour one_stop = seen(64, 64);
    EXPECT_FALSE(near(one_stop, 0, 255, 0)) << "the solid pattern is gone";
    EXPECT_FALSE(near(one_stop, 255, 0, 0)) << "and one stop makes no gradient";
    send("addcolorstop", {L(1), L(0), L(0), L(1)});
    EXPECT_TRUE(shows(64, 1, 255, 0, 0)) << "red at the top";
    EXPECT_TRUE(shows(64, 126, 0, 0, 255)) << "blue at the bottom";
    send("clearcolorstops");
    EXPECT_TRUE(shows(64, 1, one_stop.getRed(), one_stop.getGreen(), one_stop.getBlue(), 4))
        << "no stops, no gradient";
}

TEST_F(TesterWindow, ReadLoadsAnSvgByItsSuffixInAnyCase) {
    folder.put("picture.SVG", kRedSvg);
    send("read", {S(folder.full("picture.SVG").c_str())});
    EXPECT_TRUE(shows(64, 64, 255, 0, 0)) << "the drawing fills the box after the deferred read";
}

} // namespace
