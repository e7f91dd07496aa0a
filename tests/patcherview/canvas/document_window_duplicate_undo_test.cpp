// Duplicate with the shift key held, then Undo, in a real window: the
// copies, the lines among them and the line the shift key adds all go, and
// the canvas is as it was before, in the patcher's counts, in the canvas's
// components and in every pixel the server holds.
#include "support/document_window_harness.h"
#include "support/held_keys.h"
#include "support/test_paths.h"
#include "support/test_theme.h"
#include "support/window_settle.h"

#include "files/preferences/preferences_internal.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_commands.h"
#include "runtime/startup/startup_internal.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;

// The document: two boxes joined by a line, at (40, 40) and (40, 150), and
// a third at (220, 20) with a line into each of them.
std::string fixture() {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/duplicate_undo.qorpat";
}

struct Counts {
    int boxes, lines, box_components, line_components;
    bool operator==(const Counts &o) const {
        return boxes == o.boxes && lines == o.lines && box_components == o.box_components &&
               line_components == o.line_components;
    }
};

std::ostream &operator<<(std::ostream &os, const Counts &c) {
    return os << c.boxes << " boxes, " << c.lines << " lines, " << c.box_components
              << " box components, " << c.line_components << " line components";
}

// Pixels of two images of one size that differ beyond a rounding.
int differing(const juce::Image &a, const juce::Image &b) {
    if (a.getBounds() != b.getBounds())
        return -1;
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += qor::test::near_rgb(a.getPixelAt(x, y), b.getPixelAt(x, y), 3) ? 0 : 1;
    return n;
}

int descendants(const juce::Component &c) {
    int n = 0;
    for (auto *child : c.getChildren())
        n += 1 + descendants(*child);
    return n;
}

class DocumentWindowDuplicateUndo : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture())) << harness.failure();
        // The harness boots no application object: make it and define the
        // preferences the duplicate reads, once.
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
        preferences_setlong("autoconnectusesmouseposition", 0);
        restore_ = true;
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            boxes.push_back(b);
        ASSERT_EQ(boxes.size(), 3u);
    }
    void TearDown() override {
        if (restore_) {
            preferences_setlong("patchingmechanics", saved_mechanics_);
            preferences_setlong("autoconnectusesmouseposition", saved_bymouse_);
        }
    }
    Counts counts() const {
        Counts c{0, 0, harness.canvas()->getNumBoxComponents(),
                 harness.canvas()->getNumPatchlineComponents()};
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            c.boxes++;
        for (object *l = jpatcher_get_firstline(harness.patcher()); l; l = jpatchline_get_nextline(l))
            c.lines++;
        return c;
    }
    juce::Point<float> middle(object *b) const {
        qrect r{};
        jbox_get_patching_rect(b, &r);
        return harness.window_point(r.x + r.width / 2, r.y + r.height / 2);
    }
    // Clicks on the boxes, Shift held from the second on, as a hand selects.
    void select(const std::vector<object *> &chosen) {
        for (size_t i = 0; i < chosen.size(); i++) {
            harness.wait(1000); // never a double click
            const int mods = i ? juce::ModifierKeys::shiftModifier : 0;
            qor::test::HeldKeys held(mods);
            harness.click(middle(chosen[i]), juce::ModifierKeys(mods));
        }
        ASSERT_EQ(harness.canvas()->getSelectedBoxes().size(), chosen.size());
    }
    void deselect() {
        harness.wait(1000);
        harness.click(harness.window_point(300, 250));
        ASSERT_TRUE(harness.canvas()->getSelectedBoxes().empty());
    }

    DocumentWindowHarness harness;
    std::vector<object *> boxes;
    qlong saved_mechanics_ = 0, saved_bymouse_ = 0;
    bool restore_ = false;
};

TEST_F(DocumentWindowDuplicateUndo, UndoingAShiftDuplicateLeavesTheCanvasAsItWas) {
    const struct {
        const char *why;
        std::vector<object *> chosen;
        int made_lines; // lines the duplicate adds
    } cases[] = {
        {"two boxes with a line between them and lines from outside", {boxes[0], boxes[1]}, 1},
        {"one box with a line from outside: the copy is joined to it", {boxes[0]}, 1},
    };
    const Counts start = counts();
    ASSERT_EQ(start, (Counts{3, 3, 3, 3}));
    const juce::Image before = harness.pixels();
    ASSERT_TRUE(before.isValid());
    const int components = descendants(*harness.canvas());
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        select(k.chosen);
        {
            qor::test::HeldKeys shift(juce::ModifierKeys::shiftModifier);
            patcherview_command(harness.view(), gensym("dup"), 0, nullptr);
        }
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        const int copies = int(k.chosen.size());
        EXPECT_EQ(counts().boxes, 3 + copies);
        EXPECT_EQ(counts().lines, 3 + k.made_lines);
        EXPECT_EQ(counts().box_components, 3 + copies);

        patcherview_command(harness.view(), gensym("undo"), 0, nullptr);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        EXPECT_EQ(counts(), start);
        // What fades away goes within its fade's time, and nothing stays.
        qor::test::pump_until([&] { return descendants(*harness.canvas()) == components; }, 5000);
        EXPECT_EQ(descendants(*harness.canvas()), components) << "no child left on the canvas";
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        deselect();
        const juce::Image after = harness.pixels();
        EXPECT_EQ(differing(after, before), 0) << "the canvas is drawn as before";
    }
}

} // namespace
