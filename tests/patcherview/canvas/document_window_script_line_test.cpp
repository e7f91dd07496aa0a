// A line made by scripting in an open document is drawn by the event that
// made it: a click on a message box in the locked view sends "script
// connect" through a "thispatcher" box, and the window's pixels read back
// from the server show the line between the two named boxes, with no
// painting asked for after the click.
#include "support/document_window_harness.h"
#include "support/test_paths.h"
#include "support/test_theme.h"

#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patchline.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::test::DocumentWindowHarness;

// The document: "top" at (20, 20) and "bottom" at (20, 250), each 80 x 22,
// on a canvas of 0.95 grey; the message box at (200, 20) scripts the line
// from top's outlet to bottom's inlet.
const juce::Colour kCanvas = juce::Colour::fromFloatRGBA(0.95f, 0.95f, 0.95f, 1.0f);

std::string fixture() {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/script_connect.qorpat";
}

int lines_of(object *patcher) {
    int n = 0;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        n++;
    return n;
}

// Pixels of one canvas row, from x0 to x1, far from the canvas colour.
int drawn_in_row(DocumentWindowHarness &harness, const juce::Image &image, double x0, double x1,
                 double y) {
    int n = 0;
    for (double x = x0; x <= x1; x += 0.5) {
        const juce::Point<int> p = harness.window_point(x, y).toInt();
        n += qor::test::near_rgb(image.getPixelAt(p.x, p.y), kCanvas, 40) ? 0 : 1;
    }
    return n;
}

TEST(DocumentWindowScriptLine, AScriptedConnectIsDrawnByTheClickThatMadeIt) {
    DocumentWindowHarness harness;
    if (harness.no_display())
        GTEST_SKIP() << harness.failure();
    ASSERT_TRUE(harness.ready()) << harness.failure();
    ASSERT_TRUE(harness.open(fixture())) << harness.failure();
    object *patcher = harness.patcher();
    ASSERT_EQ(lines_of(patcher), 1) << "only the message box's line";

    const juce::Image before = harness.pixels();
    ASSERT_TRUE(before.isValid());
    // The rows the line crosses, a third and two thirds of the way down;
    // the outlet and inlet sit at the boxes' left edges.
    const double rows[] = {120, 180};
    for (double y : rows)
        ASSERT_EQ(drawn_in_row(harness, before, 18, 40, y), 0) << "nothing drawn there yet";

    harness.click(harness.window_point(260, 31));
    ASSERT_EQ(lines_of(patcher), 2) << "the click ran the script";
    const juce::Image after = harness.pixels();
    ASSERT_TRUE(after.isValid());
    for (double y : rows) {
        SCOPED_TRACE(y);
        EXPECT_GT(drawn_in_row(harness, after, 18, 40, y), 0) << "the line is drawn";
        EXPECT_EQ(drawn_in_row(harness, after, 60, 180, y), 0) << "and nothing beside it";
    }
}

} // namespace
