// A box showing a patcher view in a document's real window: the view
// holder's frame in the server's pixels, clicks that pass through the
// empty parts of a locked inner patcher to the box behind, and the
// contained view scrolled by a Command-Shift drag.
#include "support/document_window_harness.h"
#include "support/test_paths.h"
#include "support/held_keys.h"
#include "support/test_theme.h"
#include "tests/patcherview/boxviews/view_box_stand_in.h"

#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"
#include "patcherview/boxviews/jboxview.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/view_holder_box_component.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qor::test;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// A box that records the presses it hears.
struct Target {
    jbox b;
};

std::vector<object *> &pressed() {
    static std::vector<object *> boxes;
    return boxes;
}

qlong target_mousedown(Target *x, object *, qpt, qlong) {
    pressed().push_back(&x->b.b_ob);
    return 1;
}
void target_free(Target *x) { jbox_free(&x->b); }

qorclass *target_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("viewholder_test_target", nullptr, M(target_free), sizeof(Target),
                                nullptr, 0);
        class_addmethod(k, M(target_mousedown), "mousedown", ATOM_CANT, 0);
        jbox_initclass(k, 0);
        return k;
    }();
    return c;
}

object *target_new(object *patcher, double x, double y, double w, double h) {
    auto *b = static_cast<Target *>(object_alloc(target_class()));
    object_obex_store(b, gensym("#P"), patcher);
    atom a;
    atom_setobj(&a, patcher);
    jbox_new(&b->b, 0, 1, &a);
    const double r[4] = {x, y, w, h};
    std::copy(r, r + 4, b->b.b_patching_rect);
    jbox_ready(&b->b);
    return &b->b.b_ob;
}

// The box showing the view, and what lies behind and inside it.
constexpr double kX = 100, kY = 80, kW = 200, kH = 150;

class DocumentWindowViewHolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("view_holder.qorpat"))) << harness.failure();
        stand_in() = &stand;
        pressed().clear();
        jpatcher_initclass();
        inner = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
        ASSERT_NE(inner, nullptr);
        inner_target = target_new(inner, 20, 20, 60, 30);
        stand.inner = inner;
        stand.visible = 1;
        behind = target_new(harness.patcher(), 60, 60, 300, 200);
        // Boxes draw no border of their own here: the frame is the holder's.
        reinterpret_cast<jpatcher *>(harness.patcher())->bordersize = 0;
        box = viewbox_new(harness.patcher(), "boxview_test_box", kX, kY, kW, kH);
        holder = dynamic_cast<ViewHolderBoxComponent *>(
            harness.canvas()->boxComponentFromBox(box));
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(holder->getContainedComponent(), nullptr);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
    }
    void TearDown() override {
        if (box)
            object_free(box);
        if (behind)
            object_free(behind);
        if (inner)
            object_free(inner);
        stand_in() = nullptr;
    }
    juce::Colour at(const juce::Image &shown, double x, double y) {
        const juce::Point<float> p = harness.window_point(x, y);
        return shown.getPixelAt(int(p.x), int(p.y));
    }
    void lock(bool on) {
        patcherview_set_locked(harness.view(), on ? 1 : 0);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
    }

    DocumentWindowHarness harness;
    StandIn stand;
    object *inner = nullptr, *inner_target = nullptr, *behind = nullptr, *box = nullptr;
    ViewHolderBoxComponent *holder = nullptr;
};

TEST_F(DocumentWindowViewHolder, TheFrameIsBlackWithABorderLightBlueWhileEditingElseAbsent) {
    EXPECT_EQ(jbox_get_growboth(box), 1);
    EXPECT_TRUE(holder->doesDisplayPatcherView());
    const juce::Colour blue = juce::Colours::lightblue, black = juce::Colours::black;
    const struct {
        bool locked, border;
        const juce::Colour *want; // null: neither colour
    } rows[] = {{false, false, &blue}, {true, false, nullptr}, {false, true, &black},
                {true, true, &black}};
    for (const auto &row : rows) {
        object_attr_setlong(box, gensym("border"), row.border);
        lock(row.locked);
        holder->repaint();
        ASSERT_TRUE(harness.paint_now());
        const juce::Image shown = harness.pixels();
        ASSERT_TRUE(shown.isValid());
        const std::string why = std::string(row.locked ? "locked" : "unlocked") +
                                (row.border ? ", border" : "");
        // The frame's pixels: the box's top, left and right edges.
        for (auto [x, y] : {std::pair{kX + kW / 2, kY}, {kX, kY + kH / 2},
                            {kX + kW - 1, kY + kH / 2}}) {
            const juce::Colour got = at(shown, x, y);
            if (row.want)
                EXPECT_TRUE(near_rgb(got, *row.want, 2))
                    << why << " at " << x << ", " << y << ": " << got.toDisplayString(true);
            else
                EXPECT_FALSE(near_rgb(got, blue, 2) || near_rgb(got, black, 2))
                    << why << " at " << x << ", " << y << ": " << got.toDisplayString(true);
        }
    }
}

TEST_F(DocumentWindowViewHolder, LockedClicksPassThroughEmptyPartsWithClickThrough) {
    lock(true);
    const juce::Point<float> empty = harness.window_point(kX + 150, kY + 120);
    const juce::Point<float> on_inner = harness.window_point(kX + 40, kY + 35);
    // Without click-through the inner view keeps the click.
    harness.click(empty);
    EXPECT_TRUE(pressed().empty());
    object_attr_setlong(box, gensym("clickthrough"), 1);
    harness.click(empty);
    ASSERT_EQ(pressed().size(), 1u);
    EXPECT_EQ(pressed()[0], behind);
    harness.click(on_inner);
    ASSERT_EQ(pressed().size(), 2u);
    EXPECT_EQ(pressed()[1], inner_target);
}

TEST_F(DocumentWindowViewHolder, ACommandShiftDragScrollsTheLockedInnerView) {
    lock(true);
    // Command is the toolkit's flag 8 here, as the program reads it.
    const juce::ModifierKeys keys(8 | juce::ModifierKeys::shiftModifier);
    const juce::Point<float> from = harness.window_point(kX + 150, kY + 120);
    const juce::Point<float> to = from + juce::Point<float>(10, 0);
    qor::jboxview *x = jbox_get_jboxview(box);
    ASSERT_NE(x, nullptr);
    // The keys are held as the X server reports them before each event.
    auto scroll = [&] {
        HeldKeys held(keys.getRawFlags());
        harness.press(from, keys);
        harness.drag(to, keys);
    };
    // Not allowed while locked without "lockeddragscroll".
    scroll();
    harness.release(to, keys);
    EXPECT_EQ(x->offset[0], 0);
    object_attr_setlong(box, gensym("lockeddragscroll"), 1);
    EXPECT_TRUE(holder->lockedDragScroll());
    scroll();
    EXPECT_EQ(x->offset[0], 10);
    EXPECT_EQ(x->offset[1], 0);
    harness.release(to, keys);
    EXPECT_EQ(x->dragging, 0);
    // The inner patcher moved with it: its box now lies 10 pixels right.
    EXPECT_TRUE(pressed().empty());
    lock(true);
    harness.click(harness.window_point(kX + 20 + 10 + 2, kY + 35));
    ASSERT_EQ(pressed().size(), 1u);
    EXPECT_EQ(pressed()[0], inner_target);
}

} // namespace
