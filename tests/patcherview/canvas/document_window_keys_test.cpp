// Keys typed into a document's real window, as the X server delivers them
// to the toolkit: arrows nudge the selection by one unit or one grid step
// (one undo step each), Backspace deletes it, Escape abandons a line being
// dragged out while other keys are swallowed, Command and an arrow select
// the next box that way, and a held key is one press to the key objects
// while the view's key delegate hears its repeats marked with 512. What
// the user sees is read back from the window.
#include "patcherview/canvas/patcher_component.h"
#include "support/test_paths.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/view/patcherview_object.h"
#include "support/document_window_harness.h"
#include "support/test_theme.h"
#include "support/window_settle.h"

#include "boxes/base/box_record.h"
#include "core/classes/class_record.h"
#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"

#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/patchline.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

juce::Colour rgb(double r, double g, double b) {
    return juce::Colour::fromFloatRGBA(float(r), float(g), float(b), 1.0f);
}
bool near(juce::Colour a, juce::Colour b) { return qor::test::near_rgb(a, b, 6); }
const juce::Colour kBackground = rgb(0.95, 0.95, 0.95);
const juce::Colour kBox3 = rgb(0.8, 0.4, 0.7);

// The view's key delegate: every "key" it hears, with its modifiers.
struct Delegate {
    object ob;
    std::vector<qlong> *modifiers;
};
void *delegate_key(Delegate *x, object *, qlong, qlong modifiers, qlong) {
    x->modifiers->push_back(modifiers);
    return nullptr;
}

// Hears the announcements the key objects are given.
struct Listener {
    object ob;
    std::vector<std::pair<std::string, std::vector<qlong>>> *heard;
};
void listener_notify(Listener *x, symbol *, symbol *message, void *, void *data) {
    if (message != gensym("key") && message != gensym("keyup"))
        return;
    const qlong *words = static_cast<const qlong *>(data);
    x->heard->push_back({message->name, {words[0], words[1], words[2], words[3]}});
}

class DocumentWindowKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("keys_document.qorpat"))) << harness.failure();
        ASSERT_EQ(patcherview_get_locked(harness.view()), 0);
        harness.canvas()->getViewport()->setViewPosition(0, 0, 0);
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            boxes.push_back(b);
        ASSERT_EQ(boxes.size(), 3u);
        // In reading order: the yellow box on top, the blue and the pink
        // below it side by side.
        std::sort(boxes.begin(), boxes.end(), [this](object *a, object *b) {
            const qrect ra = rect(a), rb = rect(b);
            return ra.y != rb.y ? ra.y < rb.y : ra.x < rb.x;
        });
        c = jpatcher_get_controller(harness.patcher());
        view()->v_gridsnap = 0;
        preferences_setlong("autoboxedit_patching", 0);
        // A click on the empty canvas gives the view the keyboard.
        harness.click(at(300, 250));
        harness.wait(1000);
    }
    patcherview *view() const { return reinterpret_cast<patcherview *>(harness.view()); }
    qrect rect(object *b) const {
        qrect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    juce::Point<float> at(double x, double y) const { return harness.window_point(x, y); }
    juce::Point<float> centre(object *b) const {
        const qrect r = rect(b);
        return at(r.x + r.width / 2, r.y + r.height / 2);
    }
    // What the window shows once the message loop has run a while (fades
    // and deferred updates end).
    juce::Image shown_after(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        qor::test::pump_until([end] { return std::chrono::steady_clock::now() > end; });
        EXPECT_TRUE(harness.paint_now());
        return harness.pixels();
    }
    // Pixels of a window rectangle near a colour.
    static int count(const juce::Image &shown, juce::Rectangle<int> area, juce::Colour c) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); y++)
            for (int x = area.getX(); x < area.getRight(); x++)
                n += near(shown.getPixelAt(x, y), c) ? 1 : 0;
        return n;
    }
    juce::Rectangle<int> area(double x, double y, double w, double h) const {
        const juce::Point<float> a = at(x, y);
        return {int(a.x), int(a.y), int(w), int(h)};
    }
    void select(object *b) {
        harness.click(centre(b));
        harness.wait(1000);
        ASSERT_EQ(selected(), std::vector<object *>{b});
    }
    size_t steps() const { return jpatchercontroller_undomanager(c)->u_undostack->size(); }
    std::vector<object *> selected() const { return harness.canvas()->getSelectedBoxes(); }
    size_t lines() const {
        size_t n = 0;
        for (object *l = jpatcher_get_firstline(harness.patcher()); l;
             l = jpatchline_get_nextline(l))
            n++;
        return n;
    }

    DocumentWindowHarness harness;
    std::vector<object *> boxes;
    object *c = nullptr;
};

TEST_F(DocumentWindowKeys, ArrowsNudgeByOneUnitOrOneGridStepAndUndoTakesThemBack) {
    object *b = boxes[2];
    select(b);
    const struct {
        const char *why;
        bool gridsnap;
        unsigned int state;
        unsigned long keysym;
        double dx, dy;
    } cases[] = {
        {"right: one unit", false, 0, XK_Right, 1, 0},
        {"up: one unit", false, 0, XK_Up, 0, -1},
        {"Shift right: one grid step", false, ShiftMask, XK_Right, 15, 0},
        {"Shift down: the grid's own height", false, ShiftMask, XK_Down, 0, 12},
        {"snapping, left: a grid step", true, 0, XK_Left, -15, 0},
        {"snapping, Shift left: one unit again", true, ShiftMask, XK_Left, -1, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        view()->v_gridsnap = k.gridsnap ? 1 : 0;
        const qrect before = rect(b);
        if (k.state & ShiftMask)
            harness.x_key(XK_Shift_L, true);
        harness.x_type(k.keysym, k.state);
        if (k.state & ShiftMask)
            harness.x_key(XK_Shift_L, false, ShiftMask);
        EXPECT_DOUBLE_EQ(rect(b).x, before.x + k.dx);
        EXPECT_DOUBLE_EQ(rect(b).y, before.y + k.dy);
        EXPECT_EQ(selected(), std::vector<object *>{b});
    }
    view()->v_gridsnap = 0;

    // The user sees the box where it went: a grid step right uncovers the
    // strip at its old left end and covers the one past its old right end.
    const qrect from = rect(b);
    const juce::Rectangle<int> left_strip = area(from.x, from.y, 15, from.height);
    const juce::Rectangle<int> right_strip = area(from.x + from.width, from.y, 15, from.height);
    juce::Image shown = shown_after(200);
    EXPECT_GT(count(shown, left_strip, kBox3), 0);
    EXPECT_EQ(count(shown, right_strip, kBox3), 0);
    harness.x_key(XK_Shift_L, true);
    harness.x_type(XK_Right, ShiftMask);
    harness.x_key(XK_Shift_L, false, ShiftMask);
    shown = shown_after(200);
    EXPECT_EQ(count(shown, left_strip, kBox3), 0) << "its old left end";
    EXPECT_GT(count(shown, right_strip, kBox3), 0) << "past its old right end";

    // Nudges within the controller's merge time are one step; however the
    // presses fell, undoing them all takes the box back.
    ASSERT_GE(steps(), 1u);
    EXPECT_LE(steps(), 7u);
    while (steps() > 0)
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_DOUBLE_EQ(rect(b).x, 115);
    EXPECT_DOUBLE_EQ(rect(b).y, 100);
}

TEST_F(DocumentWindowKeys, BackspaceDeletesTheSelectionFromTheDocumentAndTheWindow) {
    object *b = boxes[2];
    const qrect r = rect(b);
    select(b);
    EXPECT_GT(count(shown_after(100), area(r.x, r.y, r.width, r.height), kBox3), 0);
    const size_t before_lines = lines();
    harness.x_type(XK_BackSpace);
    std::vector<object *> left;
    for (object *o = jpatcher_get_firstobject(harness.patcher()); o; o = jbox_get_nextobject(o))
        left.push_back(o);
    std::sort(left.begin(), left.end());
    std::vector<object *> kept{boxes[0], boxes[1]};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    EXPECT_LT(lines(), before_lines) << "the lines into the box go with it";
    EXPECT_TRUE(selected().empty());
    const juce::Image shown = shown_after(500);
    EXPECT_EQ(count(shown, area(r.x, r.y, r.width, r.height), kBox3), 0) << "the box is gone";
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    size_t n = 0;
    for (object *o = jpatcher_get_firstobject(harness.patcher()); o; o = jbox_get_nextobject(o))
        n++;
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(lines(), before_lines) << "one undo step brings both back";
}

TEST_F(DocumentWindowKeys, EscapeAbandonsALineBeingDraggedOutAndOtherKeysAreSwallowed) {
    object *from = boxes[1];
    qrect r = rect(from), place{};
    jbox_ioplacement(from, nullptr, 0, &place, nullptr, 1);
    const juce::Point<float> outlet =
        at(r.x + place.x + place.width / 2, r.y + place.y + place.height / 2);
    const size_t before_lines = lines();
    const double empty_x = 260, empty_y = 200;
    const juce::Image untouched = shown_after(100);
    harness.press(outlet);
    harness.drag(outlet + juce::Point<float>(40, 40));
    harness.drag(at(empty_x, empty_y));
    ASSERT_EQ(harness.canvas()->getPendingLines().size(), 1u);

    // A letter, Backspace and an arrow change nothing while a line hangs.
    for (unsigned long keysym : {XK_b, XK_BackSpace, XK_Right}) {
        harness.x_type(keysym);
        EXPECT_EQ(harness.canvas()->getPendingLines().size(), 1u) << keysym;
    }
    size_t count = 0;
    for (object *o = jpatcher_get_firstobject(harness.patcher()); o; o = jbox_get_nextobject(o))
        count++;
    EXPECT_EQ(count, 3u);
    EXPECT_DOUBLE_EQ(rect(from).x, r.x);

    harness.x_type(XK_Escape);
    EXPECT_TRUE(harness.canvas()->getPendingLines().empty()) << "abandoned at once";
    // Along the way the line hung, from the outlet to the pointer, the
    // canvas shows as it did before the press.
    // On a loaded machine the repaint may come late: look again until the
    // canvas is back or a deadline passes.
    const juce::Point<float> end = at(empty_x, empty_y);
    int changed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        const juce::Image shown = shown_after(100);
        changed = 0;
        for (int i = 1; i < 20; i++) {
            const juce::Point<float> q = outlet + (end - outlet) * (float(i) / 20.0f);
            const juce::Colour now = shown.getPixelAt(int(q.x), int(q.y));
            changed +=
                qor::test::near_rgb(now, untouched.getPixelAt(int(q.x), int(q.y)), 2) ? 0 : 1;
        }
    } while (changed != 0 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(changed, 0);
    harness.release(at(empty_x, empty_y));
    EXPECT_EQ(lines(), before_lines) << "the release connects nothing";
    EXPECT_EQ(steps(), 0u);
}

TEST_F(DocumentWindowKeys, CommandAndAnArrowSelectTheNextBoxThatWay) {
    ASSERT_TRUE(selected().empty());
    const struct {
        const char *why;
        unsigned long keysym;
        object *want;
    } cases[] = {
        {"nothing selected: the patcher's first box", XK_Right,
         jpatcher_get_firstobject(harness.patcher())},
        {"left of the pink box", XK_Left, boxes[1]},
        {"up from the blue box", XK_Up, boxes[0]},
        {"down again", XK_Down, boxes[1]},
        {"right again", XK_Right, boxes[2]},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        harness.x_key(XK_Control_L, true);
        harness.x_type(k.keysym, ControlMask);
        harness.x_key(XK_Control_L, false, ControlMask);
        EXPECT_EQ(selected(), std::vector<object *>{k.want});
    }
    EXPECT_EQ(steps(), 0u) << "selecting moves nothing";
    EXPECT_DOUBLE_EQ(rect(boxes[0]).x, 20);
}

TEST_F(DocumentWindowKeys, AHeldKeyIsOnePressToTheKeyObjectsAndRepeatsToTheDelegate) {
    ASSERT_EQ(global_eventnotifier_init(), 1);
    static qorclass *delegate_class = [] {
        qorclass *k =
            class_new("keys_window_delegate", nullptr, nullptr, sizeof(Delegate), nullptr, 0);
        class_addmethod(k, qor::as_method(delegate_key), "key", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    static qorclass *listener_class = [] {
        qorclass *k =
            class_new("keys_window_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, qor::as_method(listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    std::vector<qlong> delegate_heard;
    std::vector<std::pair<std::string, std::vector<qlong>>> announced;
    auto *delegate = static_cast<Delegate *>(object_alloc(delegate_class));
    delegate->modifiers = &delegate_heard;
    auto *listener = static_cast<Listener *>(object_alloc(listener_class));
    listener->heard = &announced;
    object *notifier = gensym("##eventnotifier##")->thing;
    ASSERT_EQ(object_attach_byptr_register(listener, notifier, gensym("nobox")), 0);
    view()->v_keydelegate = &delegate->ob;

    qor::test::XKeyEvents x;
    const qlong code = x.keycode(XK_j);
    harness.x_key(XK_j, true);
    for (int i = 0; i < 3; i++)
        harness.x_repeat(XK_j);
    harness.x_key(XK_j, false);

    view()->v_keydelegate = nullptr;
    object_detach_byptr(listener, notifier);
    object_free(listener);
    object_free(delegate);

    EXPECT_EQ(delegate_heard, (std::vector<qlong>{0, 512, 512, 512}))
        << "the press, then its repeats";
    ASSERT_EQ(announced.size(), 2u) << "one press and one release";
    EXPECT_EQ(announced[0].first, "key");
    EXPECT_EQ(announced[0].second, (std::vector<qlong>{'j', code, 0, 'j'}))
        << "the character, the X key code, no modifiers, the key code";
    EXPECT_EQ(announced[1].first, "keyup");
    EXPECT_EQ(announced[1].second[1], code);
    EXPECT_TRUE(PatcherComponent::getCurrentKeysDown().empty());
}

} // namespace
