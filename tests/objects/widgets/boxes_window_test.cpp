// The stand-in "tab" and "live.line" boxes in a patcher window on the
// test's own X server: a press on a tab through the window's peer chooses
// it and lends the press to the drag callback, the release follows, and
// the window shows the chosen tab in its highlight colour and the line in
// its colour.
#include "objects/objects_entries.h"
#include "objects/widgets/tab.h"
#include "patcher/notify/patcher_notify.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qor::test {
namespace {

symbol *sym(const char *text) { return gensym(text); }

struct Call {
    void *data;
    object *tab;
    std::string name; // "(none)" for a null name
    double offset;
};
std::vector<Call> g_calls;

void record(void *data, object *tab, symbol *name, double offset) {
    g_calls.push_back({data, tab, name ? name->name : "(none)", offset});
}

const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 40.0, 40.0, 320.0, 200.0 ], "locked" : 1,
    "boxes" : [
      { "box" : { "id" : "obj-1", "qorclass" : "tab", "numinlets" : 1, "numoutlets" : 0,
        "patching_rect" : [ 20.0, 20.0, 240.0, 30.0 ], "tabs" : [ "a", "b", "c" ],
        "segmented" : 1, "valign" : 1, "colorselectedtext" : 1,
        "tabcolor" : [ 0.8, 0.8, 0.8, 1.0 ], "htabcolor" : [ 0.2, 0.4, 0.8, 1.0 ] } },
      { "box" : { "id" : "obj-2", "qorclass" : "live.line", "numinlets" : 1, "numoutlets" : 0,
        "patching_rect" : [ 20.0, 80.0, 240.0, 2.0 ], "linecolor" : [ 0.9, 0.1, 0.1, 1.0 ] } }
    ], "lines" : [ ] } })";

int byte(double v) { return int(std::lround(v * 255)); }

::testing::AssertionResult is(juce::Colour c, double r, double g, double b) {
    if (std::abs(c.getRed() - byte(r)) <= 3 && std::abs(c.getGreen() - byte(g)) <= 3 &&
        std::abs(c.getBlue() - byte(b)) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << c.toDisplayString(false);
}

TEST(StandInBoxesWindow, APressOnATabChoosesItTellsTheCallbackAndShowsIt) {
    DocumentWindowHarness harness;
    if (harness.no_display())
        GTEST_SKIP() << harness.failure();
    ASSERT_TRUE(harness.ready()) << harness.failure();
    tab_initclass();
    live_line_initclass();
    TempFolder folder{"qor_standin"};
    folder.put("standin.qorpat", kDocument);
    ASSERT_TRUE(harness.open(folder.full("standin.qorpat"))) << harness.failure();
    object *tab = nullptr;
    for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
        if (jbox_get_qorclass(b) == sym("tab"))
            tab = jbox_get_object(b);
    ASSERT_NE(tab, nullptr);
    int data = 0;
    object_method(tab, sym("setdragcallback"), reinterpret_cast<void *>(record), &data);
    g_calls.clear();

    // The third tab spans 160 to 240 of the box; the press is 7 into it.
    const juce::Point<float> at = harness.window_point(20 + 167, 20 + 15);
    harness.press(at);
    EXPECT_EQ(object_attr_getlong(tab, sym("activetab")), 2);
    EXPECT_EQ(object_attr_getsym(tab, sym("activetabname")), sym("c"));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].data, &data);
    EXPECT_EQ(g_calls[0].tab, tab);
    EXPECT_EQ(g_calls[0].name, "c");
    EXPECT_NEAR(g_calls[0].offset, 7, 1);
    harness.release(at);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].name, "(none)");

    jpatcher_redrawpendingnow(harness.patcher());
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image image = harness.pixels();
    ASSERT_TRUE(image.isValid());
    auto pixel = [&](double x, double y) {
        const juce::Point<float> p = harness.window_point(x, y);
        return image.getPixelAt(int(std::floor(p.x)), int(std::floor(p.y)));
    };
    // Corners of the segments, clear of names and separators.
    EXPECT_TRUE(is(pixel(20 + 165, 20 + 2), 0.2, 0.4, 0.8)) << "the chosen tab";
    EXPECT_TRUE(is(pixel(20 + 235, 20 + 27), 0.2, 0.4, 0.8)) << "the chosen tab";
    EXPECT_TRUE(is(pixel(20 + 5, 20 + 2), 0.8, 0.8, 0.8)) << "another tab";
    EXPECT_TRUE(is(pixel(20 + 85, 20 + 27), 0.8, 0.8, 0.8)) << "another tab";
    // The line runs along the box's longer side.
    EXPECT_TRUE(is(pixel(20 + 2, 80), 0.9, 0.1, 0.1));
    EXPECT_TRUE(is(pixel(20 + 200, 81), 0.9, 0.1, 0.1));
    EXPECT_FALSE(is(pixel(20 + 120, 84), 0.9, 0.1, 0.1)) << "nothing below the line";

    // Choosing by message shows at once too.
    atom first;
    atom_setlong(&first, 0);
    typedmess(tab, sym("int"), 1, &first);
    jpatcher_redrawpendingnow(harness.patcher());
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image again = harness.pixels();
    auto pixel2 = [&](double x, double y) {
        const juce::Point<float> p = harness.window_point(x, y);
        return again.getPixelAt(int(std::floor(p.x)), int(std::floor(p.y)));
    };
    EXPECT_TRUE(is(pixel2(20 + 5, 20 + 2), 0.2, 0.4, 0.8));
    EXPECT_TRUE(is(pixel2(20 + 165, 20 + 2), 0.8, 0.8, 0.8));
}

} // namespace
} // namespace qor::test
