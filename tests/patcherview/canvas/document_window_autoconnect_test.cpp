// A box duplicated with the shift key held, in a real window zoomed to 2
// and scrolled: the pointer, read from the server, picks the side of the
// selected box the copy goes to and the inlet or outlet it joins, in the
// canvas's terms, and the copy is drawn there.
#include "support/held_keys.h"
#include "support/test_paths.h"
#include "support/test_theme.h"
#include "support/document_window_harness.h"

#include "boxes/base/box_record.h"
#include "files/preferences/preferences_internal.h"
#include "patcher/controller/controller_record.h"
#include "runtime/startup/startup_internal.h"
#include "patcherview/canvas/patcher_component.h"

#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/jpatchercontroller.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/patchline.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace {

using qor::test::DocumentWindowHarness;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// The document: the editing background (0.8, 0.6, 0.4) and one box at
// (60, 40) of 80 x 22 filled with (0.25, 0.3, 0.35), one inlet and two
// outlets; its grid's height puts the copy 10 away.
const juce::Colour kCanvas = juce::Colour::fromFloatRGBA(0.8f, 0.6f, 0.4f, 1.0f);
const juce::Colour kBox = juce::Colour::fromFloatRGBA(0.25f, 0.3f, 0.35f, 1.0f);
constexpr double kZoom = 2;
const qpt kCorner{30, 0}; // the canvas point at the window's top-left

class DocumentWindowAutoconnect : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("box_frame.qorpat"))) << harness.failure();
        // The harness boots no application object: make it and define the
        // two preferences the duplicate reads, once.
        if (!qor::preferences_object())
            qor::application_object_init();
        static char mechanics = 0, bymouse = 0;
        for (auto [name, storage] : {std::pair{"patchingmechanics", &mechanics},
                                     std::pair{"autoconnectusesmouseposition", &bymouse}})
            if (!object_attr_get(qor::preferences_object(), gensym(name)))
                preferences_defineoption(name, nullptr, nullptr, storage, nullptr, 0);
        saved_mechanics_ = preferences_getlong("patchingmechanics");
        saved_bymouse_ = preferences_getlong("autoconnectusesmouseposition");
        preferences_setlong("patchingmechanics", 1);
        preferences_setlong("autoconnectusesmouseposition", 1);
        restore_ = true;
        ASSERT_EQ(preferences_getlong("autoconnectusesmouseposition"), 1);
        object *v = harness.view();
        object_attr_setlong(v, gensym("gridsnap"), 0);
        ASSERT_EQ(patcherview_set_zoomfactor(v, kZoom), QERR_NONE);
        object_method(v, gensym("scrollto"), &kCorner, nullptr);
        qrect shown{};
        object_attr_get_rect(v, gensym("visiblecanvasrect"), &shown);
        ASSERT_EQ(shown.x, kCorner.x);
        ASSERT_EQ(shown.y, kCorner.y);
        selected = jpatcher_get_firstobject(harness.patcher());
        ASSERT_NE(selected, nullptr);
        c = jpatcher_get_controller(harness.patcher());
    }
    void TearDown() override {
        if (restore_) {
            preferences_setlong("patchingmechanics", saved_mechanics_);
            preferences_setlong("autoconnectusesmouseposition", saved_bymouse_);
        }
    }
    // The window pixel of a canvas point, worked out from the zoom and the
    // scroll alone (the canvas fills the window from its top-left).
    static juce::Point<int> pixel_of(double x, double y) {
        return {int(std::lround((x - kCorner.x) * kZoom)), int(std::lround((y - kCorner.y) * kZoom))};
    }
    static qrect rect(object *b) {
        qrect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    // The centre of an inlet or outlet in canvas coordinates.
    static double io_x(object *b, long i, bool outlet) {
        qrect place{};
        jbox_ioplacement(b, nullptr, i, &place, nullptr, outlet ? 1 : 0);
        return rect(b).x + place.x + place.width / 2;
    }
    object *copy() const {
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            if (b != selected)
                return b;
        return nullptr;
    }

    DocumentWindowHarness harness;
    object *selected = nullptr;
    object *c = nullptr;
    qlong saved_mechanics_ = 0, saved_bymouse_ = 0;
    bool restore_ = false;
};

TEST_F(DocumentWindowAutoconnect, ThePointerPlacesTheCopyInCanvasTerms) {
    // Read as canvas points, the screen points of the first two would put
    // the copy below and join the right outlet.
    struct Case {
        const char *why;
        qpt pointer;    // canvas point
        bool above;     // the copy feeds the selected box
        long io;        // the selected box's inlet or outlet joined
    } cases[] = {
        {"above the middle: the copy feeds the inlet", {70, 48}, true, 0},
        {"below the middle, near the left outlet", {64, 56}, false, 0},
        {"below the middle, near the right outlet", {136, 57}, false, 1},
    };
    const qrect s = rect(selected);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        harness.wait(1000); // not a double click on the box
        harness.click(harness.window_point(s.x + s.width / 2, s.y + s.height / 2));
        ASSERT_EQ(harness.canvas()->getSelectedBoxes(), std::vector<object *>{selected});
        const juce::Point<int> at =
            harness.canvas()->getScreenPosition() + pixel_of(k.pointer.x, k.pointer.y);
        jmouse_setposition_global(at.x, at.y);
        {
            qor::test::HeldKeys shift(juce::ModifierKeys::shiftModifier);
            harness.canvas()->menu_dup();
        }
        object *made = copy();
        ASSERT_NE(made, nullptr);
        object *line = jpatcher_get_firstline(harness.patcher());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(jpatchline_get_nextline(line), nullptr);
        const qrect m = rect(made);
        if (k.above) {
            EXPECT_EQ(jpatchline_get_box1(line), made);
            EXPECT_EQ(jpatchline_get_box2(line), selected);
            EXPECT_EQ(jpatchline_get_inletnum(line), k.io);
            EXPECT_EQ(m.y, s.y - 10 - m.height);
            EXPECT_NEAR(io_x(made, 0, true), io_x(selected, k.io, false), 0.01);
        } else {
            EXPECT_EQ(jpatchline_get_box1(line), selected);
            EXPECT_EQ(jpatchline_get_box2(line), made);
            EXPECT_EQ(jpatchline_get_outletnum(line), k.io);
            EXPECT_EQ(m.y, s.y + s.height + 10);
            EXPECT_NEAR(io_x(made, 0, false), io_x(selected, k.io, true), 0.01);
        }
        // Drawn where the view shows that canvas rectangle: its fill inside
        // its right edge halfway down, the canvas past its right edge and
        // on its far side from the selected box.
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        juce::Image image = harness.pixels();
        ASSERT_TRUE(image.isValid());
        const juce::Point<int> tl = pixel_of(m.x, m.y), br = pixel_of(m.x + m.width, m.y + m.height);
        const int w = br.x - tl.x, h = br.y - tl.y, mid = tl.y + h / 2;
        auto near = [&](int x, int y, juce::Colour want) {
            return qor::test::near_rgb(image.getPixelAt(x, y), want, 3);
        };
        EXPECT_TRUE(near(br.x - w / 20, mid, kBox)) << tl.x << "," << tl.y;
        EXPECT_TRUE(near(br.x + 6, mid, kCanvas));
        EXPECT_TRUE(near(tl.x + w / 2, k.above ? tl.y - 6 : br.y + 6, kCanvas));
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        ASSERT_EQ(copy(), nullptr);
    }
}

} // namespace
