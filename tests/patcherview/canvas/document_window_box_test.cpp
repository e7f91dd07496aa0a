// A box component in a document's real window: the document's object box
// gets its component on the window's canvas, and the X server's pixels
// show its border and its inlet and outlet tabs where the document's
// numbers put them, at zoom 1 and 2. Like every window test it lives with
// the canvas's, which run before anything else in the process speaks to a
// display.
#include "support/test_theme.h"
#include "support/test_paths.h"
#include "support/document_window_harness.h"

#include "boxes/base/box_record.h"
#include "patcher/patchers/patcher_record.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "styles/colors/jcolor.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using qor::test::DocumentWindowHarness;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// The document's box and the look this test gives its patcher.
constexpr double kX = 60, kY = 40, kW = 80, kH = 22;
const juce::Colour kBorder = juce::Colour::fromFloatRGBA(0.9f, 0.1f, 0.5f, 1.0f);
const jrgba kIo{0.1, 0.9, 0.2, 1};

bool near(juce::Colour a, juce::Colour b) { return qor::test::near_rgb(a, b, 2); }

class DocumentWindowBox : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("box_frame.qorpat"))) << harness.failure();
        box = jpatcher_get_firstobject(harness.patcher());
        ASSERT_NE(box, nullptr);
        auto *p = reinterpret_cast<jpatcher *>(harness.patcher());
        p->bordersize = 2;
        p->cornersize = 0;
        const double border[4] = {0.9, 0.1, 0.5, 1};
        std::copy(border, border + 4, p->bordercolor);
        reinterpret_cast<jbox *>(box)->b_drawsbox = 1;
        jcolor_initclass();
        jcolor_new(gensym("patcher_io_unconnected"), &kIo, &kIo, 0, nullptr, nullptr);
        PatcherComponent *canvas = harness.canvas();
        component = std::make_unique<BoxComponent>(canvas, box);
        canvas->getBoxLayer()->addAndMakeVisible(component.get());
        canvas->setBoxComponentForBox(box, component.get());
        component->updateComponentBounds();
    }
    void TearDown() override { component.reset(); }

    void zoom(double z) {
        ASSERT_EQ(patcherview_set_zoomfactor(harness.view(), z), QERR_NONE);
        harness.canvas()->getViewport()->setViewPosition(0, 0, 0);
        component->updateComponentBounds();
        component->repaint();
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
    }
    // The window pixel over a point given relative to the box; the canvas
    // origin is the window's top-left pixel.
    juce::Colour at(const juce::Image &shown, double z, double bx, double by) {
        return shown.getPixelAt(int(std::floor(z * (kX + bx))), int(std::floor(z * (kY + by))));
    }

    DocumentWindowHarness harness;
    object *box = nullptr;
    std::unique_ptr<BoxComponent> component;
};

TEST_F(DocumentWindowBox, TheServerShowsTheBorderAndTabsWhereTheDocumentPutsThem) {
    qrect in{}, out{};
    ASSERT_EQ(jbox_ioplacement(box, nullptr, 0, &in, nullptr, 0), QERR_NONE);
    ASSERT_EQ(jbox_ioplacement(box, nullptr, 1, &out, nullptr, 1), QERR_NONE);
    // Object boxes draw their frame when locked too, so their unconnected
    // tabs take the loud colour.
    ASSERT_TRUE(reinterpret_cast<jbox *>(box)->b_drawframelocked);
    const juce::Colour tab =
        juce::Colour::fromFloatRGBA(float(kIo.red), float(kIo.green), float(kIo.blue), 1.0f);
    for (double z : {1.0, 2.0}) {
        zoom(z);
        const juce::Image shown = harness.pixels();
        ASSERT_TRUE(shown.isValid());
        EXPECT_TRUE(near(at(shown, z, 0.5, kH / 2), kBorder)) << "left border, zoom " << z;
        EXPECT_TRUE(near(at(shown, z, kW - 0.5, kH / 2), kBorder)) << "right border, zoom " << z;
        EXPECT_FALSE(near(at(shown, z, -3, kH / 2), kBorder)) << "nothing outside, zoom " << z;
        EXPECT_TRUE(near(at(shown, z, in.x + 3.5, in.y + 5.5), tab)) << "inlet, zoom " << z;
        EXPECT_FALSE(near(at(shown, z, in.x + 3.5, in.y + 2.2), tab)) << "zoom " << z;
        EXPECT_TRUE(near(at(shown, z, out.x + 3.5, out.y + 2.5), tab)) << "outlet, zoom " << z;
        EXPECT_FALSE(near(at(shown, z, out.x + 3.5, out.y + 6), tab)) << "zoom " << z;
    }
}

} // namespace
