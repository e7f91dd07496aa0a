// Selection handles in a document's real window: a selected box shows its
// four sizing handles on the X server's pixels, white over the canvas and
// stroked, the pointer over one takes its resize cursor, and a press on it
// reaches the canvas as a sizing press. Like every window test it lives
// with the canvas's, which run before anything else in the process
// speaks to a display.
#include "support/test_theme.h"
#include "support/test_paths.h"
#include "support/document_window_harness.h"

#include "boxes/base/box_record.h"
#include "patcher/patchers/patcher_record.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/box_sizing_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using qor::test::DocumentWindowHarness;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// The document's box: (60, 40, 80, 22); the canvas origin is the window's
// top-left pixel at zoom 1.
constexpr double kX = 60, kY = 40, kW = 80, kH = 22;

bool near(juce::Colour a, juce::Colour b, int tolerance = 3) {
    return qor::test::near_rgb(a, b, tolerance);
}

class DocumentWindowSelection : public ::testing::Test {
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
        PatcherComponent *canvas = harness.canvas();
        if (!canvas->boxComponentFromBox(box)) {
            own = std::make_unique<BoxComponent>(canvas, box);
            canvas->getBoxLayer()->addAndMakeVisible(own.get());
            canvas->setBoxComponentForBox(box, own.get());
        }
        component = canvas->boxComponentFromBox(box);
        component->updateComponentBounds();
        canvas->getViewport()->setViewPosition(0, 0, 0);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        before = harness.pixels();
        ASSERT_TRUE(before.isValid());
        atom a;
        atom_setobj(&a, box);
        object_attr_setvalueof(harness.view(), gensym("selectedboxes"), 1, &a);
        // What the handles lie over: the selected box without them.
        for (const auto &h : canvas->getBoxSizingComponents())
            h->setVisible(false);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        under = harness.pixels();
        for (const auto &h : canvas->getBoxSizingComponents())
            h->setVisible(true);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        after = harness.pixels();
    }
    void TearDown() override {
        if (harness.view())
            object_attr_setvalueof(harness.view(), gensym("selectedboxes"), 0, nullptr);
        if (own)
            harness.canvas()->setBoxComponentForBox(box, nullptr);
        own.reset();
    }
    juce::Colour pixel(const juce::Image &image, double cx, double cy) {
        return image.getPixelAt(int(std::floor(cx)), int(std::floor(cy)));
    }

    DocumentWindowHarness harness;
    object *box = nullptr;
    BoxComponent *component = nullptr;
    std::unique_ptr<BoxComponent> own;
    juce::Image before, under, after;
};

TEST_F(DocumentWindowSelection, TheServerShowsTheHandlesOfTheSelectedBox) {
    ASSERT_EQ(harness.canvas()->getBoxSizingComponents().size(), 4u);
    if (const char *out = std::getenv("QOR_SELECTION_PNG")) {
        juce::FileOutputStream stream{juce::File(out)};
        stream.setPosition(0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream(after, stream);
    }
    // Each corner handle's middle is white at 0.7 over what the window
    // showed there; its outline, on its outermost pixels, is darker.
    for (const auto &h : harness.canvas()->getBoxSizingComponents()) {
        double x, y, w, hh;
        h->getBoundsCanvasRelative(x, y, w, hh);
        EXPECT_DOUBLE_EQ(w, 8);
        const double cx = x + w / 2, cy = y + hh / 2;
        EXPECT_NEAR(cx,
                    h->getPosition() == SIZING_TOPLEFT || h->getPosition() == SIZING_BOTTOMLEFT
                        ? kX
                        : kX + kW,
                    1.0);
        const juce::Colour was = pixel(under, cx, cy);
        const juce::Colour want = was.overlaidWith(juce::Colours::white.withAlpha(0.7f));
        EXPECT_TRUE(near(pixel(after, cx, cy), want))
            << cx << "," << cy << ": " << pixel(after, cx, cy).toDisplayString(true) << " want "
            << want.toDisplayString(true);
        EXPECT_LT(pixel(after, x, cy).getBrightness() + 0.2f, pixel(after, cx, cy).getBrightness());
        EXPECT_LT(pixel(after, cx, y).getBrightness() + 0.2f, pixel(after, cx, cy).getBrightness());
    }
    // Away from the handles nothing changed.
    EXPECT_TRUE(near(pixel(after, kX + kW / 2, kY - 20), pixel(before, kX + kW / 2, kY - 20)));
}

TEST_F(DocumentWindowSelection, ThePointerOverAHandleTakesItsCursorAndAPressSizes) {
    BoxSizingComponent *corner = nullptr;
    for (const auto &h : harness.canvas()->getBoxSizingComponents())
        if (h->getPosition() == SIZING_BOTTOMRIGHT)
            corner = h.get();
    ASSERT_NE(corner, nullptr);
    const juce::Point<float> at(float(kX + kW - 1), float(kY + kH - 1));
    harness.move(at);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    EXPECT_EQ(source.getComponentUnderMouse(), corner);
    EXPECT_EQ(corner->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::LeftRightResizeCursor))
        << "a box of fixed height: the corner moves its right edge";
    harness.press(at);
    EXPECT_EQ(harness.canvas()->getPressHit(), 4);
    EXPECT_EQ(harness.canvas()->getSizingMode(), int(SIZING_RIGHT));
    harness.release(at);
    EXPECT_EQ(harness.canvas()->getSizingMode(), int(SIZING_NONE));
}

// The cursor the user sees over each sizing zone of the selected box, the
// pointer moved there through the window's peer: a handle's where the box
// has one, the box's own arrow elsewhere on it and inside it. A box of
// fixed height sizes only its width from its corners; one that grows both
// ways has corner cursors; in presentation it also has edge handles.
TEST_F(DocumentWindowSelection, EachSizingZoneShowsItsCursorAtZoomOneAndTwo) {
    using C = juce::MouseCursor;
    enum Zone { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, Inside };
    const char *zone_names[] = {"top-left", "top",         "top-right",   "right", "bottom-right",
                                "bottom",   "bottom-left", "left",        "inside"};
    struct Kind {
        const char *why;
        bool growboth, presentation;
        C::StandardCursorType want[9]; // by Zone
    } kinds[] = {
        {"fixed height", false, false,
         {C::LeftRightResizeCursor, C::NormalCursor, C::LeftRightResizeCursor, C::NormalCursor,
          C::LeftRightResizeCursor, C::NormalCursor, C::LeftRightResizeCursor, C::NormalCursor,
          C::NormalCursor}},
        {"growing both ways", true, false,
         {C::BottomRightCornerResizeCursor, C::NormalCursor, C::BottomLeftCornerResizeCursor,
          C::NormalCursor, C::BottomRightCornerResizeCursor, C::NormalCursor,
          C::BottomLeftCornerResizeCursor, C::NormalCursor, C::NormalCursor}},
        {"growing both ways in presentation", true, true,
         {C::BottomRightCornerResizeCursor, C::UpDownResizeCursor, C::BottomLeftCornerResizeCursor,
          C::LeftRightResizeCursor, C::BottomRightCornerResizeCursor, C::UpDownResizeCursor,
          C::BottomLeftCornerResizeCursor, C::LeftRightResizeCursor, C::NormalCursor}},
    };
    object *view = harness.view();
    jbox *record = reinterpret_cast<jbox *>(box);
    const qrect r{kX, kY, kW, kH};
    object_attr_setchar(box, gensym("presentation"), 1);
    jbox_set_presentation_rect(box, &r);
    // Each zone's point lies 1 unit inside the box's outline, where the
    // handle's square (8 units, on the border's middle line) covers it.
    const qpt points[] = {{kX + 1, kY + 1},           {kX + kW / 2, kY + 1},
                          {kX + kW - 1, kY + 1},      {kX + kW - 1, kY + kH / 2},
                          {kX + kW - 1, kY + kH - 1}, {kX + kW / 2, kY + kH - 1},
                          {kX + 1, kY + kH - 1},      {kX + 1, kY + kH / 2},
                          {kX + kW / 2 + 10, kY + kH / 2}};
    atom a;
    atom_setobj(&a, box);
    for (const Kind &k : kinds) {
        record->b_growboth = k.growboth;
        record->b_growy = 0;
        patcherview_set_presentation(view, k.presentation);
        for (double zoom : {1.0, 2.0}) {
            ASSERT_EQ(patcherview_set_zoomfactor(view, zoom), QERR_NONE);
            harness.canvas()->getViewport()->setViewPosition(0, 0, 0);
            // Selected anew, so the handles are the ones of this kind.
            object_attr_setvalueof(view, gensym("selectedboxes"), 0, nullptr);
            object_attr_setvalueof(view, gensym("selectedboxes"), 1, &a);
            ASSERT_TRUE(harness.paint_now()) << harness.failure();
            for (int z = TopLeft; z <= Inside; z++) {
                SCOPED_TRACE(std::string(k.why) + ", zoom " + std::to_string(int(zoom)) + ", " +
                             zone_names[z]);
                harness.move({5, 5}); // from the empty canvas, as a user comes
                harness.move(harness.window_point(points[z].x, points[z].y));
                juce::Component *under =
                    juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
                ASSERT_NE(under, nullptr);
                EXPECT_EQ(under->getLookAndFeel().getMouseCursorFor(*under), C(k.want[z]));
            }
        }
    }
    patcherview_set_presentation(view, 0);
    ASSERT_EQ(patcherview_set_zoomfactor(view, 1.0), QERR_NONE);
}

// "select" gives the canvas the keyboard focus, "hasfocus" sees it there
// or in a child, and the focused box is the canvas's own.
TEST_F(DocumentWindowSelection, FocusIsTheCanvassOrOneOfItsChildren) {
    object *view = harness.view();
    PatcherComponent *canvas = harness.canvas();
    object_method(view, gensym("select"));
    EXPECT_NE(object_method(view, gensym("hasfocus")), nullptr);
    component->setWantsKeyboardFocus(true);
    component->grabKeyboardFocus();
    ASSERT_TRUE(component->hasKeyboardFocus(false));
    EXPECT_NE(object_method(view, gensym("hasfocus")), nullptr) << "a child has it";
    EXPECT_EQ(canvas->getFocusedChildBoxComponent(), component);
    // Another canvas does not take this one's box for its own.
    object *other = patcherview_get_patcher(view)
                        ? qor::patcherview_make(harness.patcher(), nullptr, 1)
                        : nullptr;
    ASSERT_NE(other, nullptr);
    auto *theirs = reinterpret_cast<patcherview *>(other)->v_component;
    EXPECT_EQ(theirs->getFocusedChildBoxComponent(), nullptr);
    EXPECT_EQ(object_method(other, gensym("hasfocus")), nullptr);
    object_free(other);
}

} // namespace
