// What a user sees and does in a document's window: the document opened
// as from the command line, in a real window on a private X server. The
// expected pixels are worked out from the documents' own numbers (colours,
// grid size, window size), never from the drawing code.
#include "support/test_theme.h"
#include "support/test_paths.h"
#include "support/class_helpers.h"
#include "support/document_window_harness.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// The documents' numbers: both open a 360 x 240 window; editing shows
// "editing_bgcolor" with a dot every 15 units across and 12 down, locked
// shows "bgcolor" alone. The edited document holds one box, at positive
// coordinates, which draws itself over the grid: its rectangle, with room
// for what a box draws around itself, is left out of the comparison.
constexpr int kWidth = 360, kHeight = 240;
const juce::Rectangle<int> kBoxArea = juce::Rectangle<int>(240, 168, 80, 22).expanded(8);
constexpr double kGridX = 15, kGridY = 12;
const juce::Colour kEditing = juce::Colour::fromFloatRGBA(0.8f, 0.6f, 0.4f, 1.0f);
const juce::Colour kLocked = juce::Colour::fromFloatRGBA(0.2f, 0.4f, 0.6f, 1.0f);
// A grid dot is the background pushed 20 % towards black or white,
// whichever stands out.
const juce::Colour kDot = kEditing.contrasting(0.2f);

// Channels may differ by one where float colours become bytes.
bool near(juce::Colour a, juce::Colour b) { return qor::test::near_rgb(a, b, 1); }

std::string describe(juce::Colour c) { return c.toDisplayString(false).toStdString(); }

// Every pixel outside skip against what should be there; the first few
// differences are reported, with their count.
template <class Expected>
void expect_pixels(const juce::Image &shown, Expected expected, juce::Rectangle<int> skip = {}) {
    ASSERT_TRUE(shown.isValid());
    ASSERT_EQ(shown.getWidth(), kWidth);
    ASSERT_EQ(shown.getHeight(), kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            if (skip.contains(x, y))
                continue;
            const juce::Colour want = expected(x, y);
            const juce::Colour got = shown.getPixelAt(x, y);
            if (!near(got, want) && ++wrong <= 5)
                ADD_FAILURE() << "at (" << x << ", " << y << ") " << describe(got) << ", not "
                              << describe(want);
        }
    EXPECT_EQ(wrong, 0) << "pixels that differ";
}

// With every box at positive coordinates the canvas origin is the window's
// top-left pixel; dots lie at whole multiples of the grid size.
bool on_grid(int x, int y, double zoom = 1) {
    auto at = [](int p, double step) {
        const long n = std::lround(p / step);
        return std::lround(n * step) == p;
    };
    return at(x, kGridX * zoom) && at(y, kGridY * zoom);
}

class DocumentWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
    }
    DocumentWindowHarness harness;
};

TEST_F(DocumentWindow, AnEditedDocumentShowsItsEditingBackgroundAndGrid) {
    ASSERT_TRUE(harness.open(fixture("grid_editing.qorpat"))) << harness.failure();
    EXPECT_EQ(harness.window()->getName(), "Grid While Editing");
    ASSERT_NE(jpatcher_get_firstobject(harness.patcher()), nullptr) << "the box was made";
    expect_pixels(
        harness.pixels(), [](int x, int y) { return on_grid(x, y) ? kDot : kEditing; }, kBoxArea);
}

TEST_F(DocumentWindow, ALockedDocumentShowsOnlyItsBackground) {
    ASSERT_TRUE(harness.open(fixture("locked.qorpat"))) << harness.failure();
    ASSERT_EQ(patcherview_get_locked(harness.view()), 1) << "the document opens locked";
    expect_pixels(harness.pixels(), [](int, int) { return kLocked; });

    // Unlocked, the same window shows the editing background and grid.
    ASSERT_EQ(patcherview_set_locked(harness.view(), 0), QERR_NONE);
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    expect_pixels(harness.pixels(),
                  [](int x, int y) { return on_grid(x, y) ? kDot : kEditing; });
}

// ---- the pointer, handed to the window's peer -----------------------------------

// What a mouse listener's target heard, and the context it heard it in.
struct Heard {
    std::string name;
    qpt point;
    qlong kind, variant;
    void *context_object;
};

struct Listener {
    object ob;
    std::vector<Heard> *heard;
};

template <const char *Name> void *heard(Listener *x, object *, qpt pt, qlong) {
    const eventcontext *c = eventcontext_get();
    x->heard->push_back(
        {Name, pt, c ? c->kind : -1, c ? c->variant : -1, c ? c->object : nullptr});
    return nullptr;
}

constexpr char kDown[] = "mousedown", kDrag[] = "mousedrag", kUp[] = "mouseup",
               kDouble[] = "mousedoubleclick";

qorclass *listener_class() {
    static qorclass *c = [] {
        using qor::test::M;
        qorclass *k = class_new(qor::test::unique_name("dwin_", "listener").c_str(), nullptr,
                                nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, M(heard<kDown>), "mousedown", ATOM_CANT, 0);
        class_addmethod(k, M(heard<kDrag>), "mousedrag", ATOM_CANT, 0);
        class_addmethod(k, M(heard<kUp>), "mouseup", ATOM_CANT, 0);
        class_addmethod(k, M(heard<kDouble>), "mousedoubleclick", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class DocumentWindowPointer : public DocumentWindow {
protected:
    void SetUp() override {
        DocumentWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(harness.open(fixture("grid_editing.qorpat"))) << harness.failure();
        listener = static_cast<Listener *>(object_alloc(listener_class()));
        listener->heard = &log;
        ASSERT_EQ(qlong(object_method(harness.view(), gensym("addmouselistener"), listener)), 0);
    }
    void TearDown() override {
        if (listener) {
            object_method(harness.view(), gensym("removemouselistener"), listener);
            object_free(listener);
        }
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Heard &h : log)
            out.push_back(h.name);
        return out;
    }
    Listener *listener = nullptr;
    std::vector<Heard> log;
};

// At zoom 2, with the canvas origin brought back to the window's corner,
// a press 100 pixels right of it is at canvas x 50; each message is heard
// in a pointer context of the user interface that carries the window.
TEST_F(DocumentWindowPointer, APressReachesListenersAtCanvasPointsInTheWindowsContext) {
    ASSERT_EQ(patcherview_set_zoomfactor(harness.view(), 2.0), QERR_NONE);
    harness.canvas()->getViewport()->setViewPosition(0, 0, 0);
    harness.press({100, 40});
    harness.drag({130, 70});
    harness.release({130, 70});
    ASSERT_EQ(names(), (std::vector<std::string>{"mousedown", "mousedrag", "mouseup"}));
    EXPECT_DOUBLE_EQ(log[0].point.x, 50);
    EXPECT_DOUBLE_EQ(log[0].point.y, 20);
    EXPECT_DOUBLE_EQ(log[1].point.x, 65);
    EXPECT_DOUBLE_EQ(log[1].point.y, 35);
    for (const Heard &h : log) {
        EXPECT_EQ(h.kind, 2) << h.name;
        EXPECT_EQ(h.variant, 512) << h.name;
        EXPECT_EQ(h.context_object, harness.window_object()) << h.name;
    }
}

// The toolkit tells a double click from two clicks by the events' times.
TEST_F(DocumentWindowPointer, TwoQuickClicksAreADoubleClickAndTwoSlowOnesAreNot) {
    const juce::int64 quick = juce::MouseEvent::getDoubleClickTimeout() / 4;
    const juce::int64 slow = juce::MouseEvent::getDoubleClickTimeout() * 2;
    const struct {
        juce::int64 pause;
        bool doubled;
    } cases[] = {{slow, false}, {quick, true}}; // a double click makes a box: last
    for (const auto &c : cases) {
        harness.wait(slow); // nothing before counts
        log.clear();
        harness.click({40, 30});
        harness.wait(c.pause);
        harness.click({40, 30});
        std::vector<std::string> want{"mousedown", "mouseup", "mousedown", "mouseup"};
        if (c.doubled)
            want.push_back("mousedoubleclick");
        EXPECT_EQ(names(), want) << "after a pause of " << c.pause << " ms";
    }
}

// A key handed to the window's peer runs in a keyboard context of the
// user interface that carries the window, as the pointer's events do.
TEST_F(DocumentWindow, AKeyRunsInTheWindowsKeyboardContext) {
    ASSERT_TRUE(harness.open(fixture("grid_editing.qorpat"))) << harness.failure();
    struct Seen : juce::KeyListener {
        std::vector<int> keys;
        qlong kind = -1, variant = -1;
        void *object = nullptr;
        bool keyPressed(const juce::KeyPress &key, juce::Component *) override {
            keys.push_back(key.getKeyCode());
            const eventcontext *c = eventcontext_get();
            kind = c ? c->kind : -1;
            variant = c ? c->variant : -1;
            object = c ? c->object : nullptr;
            return false;
        }
    } seen;
    harness.window()->addKeyListener(&seen);
    harness.key(juce::KeyPress('q'));
    harness.window()->removeKeyListener(&seen);
    ASSERT_EQ(seen.keys, std::vector<int>{'q'});
    EXPECT_EQ(seen.kind, 2);
    EXPECT_EQ(seen.variant, 768);
    EXPECT_EQ(seen.object, harness.window_object());
}

} // namespace
