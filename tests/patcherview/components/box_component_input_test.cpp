/*
** tests/patcherview/components/box_component_input_test.cpp
** What a box's object hears from its component: presses, drags and
** releases by source, multitouch records, drag deltas, the wheel, keys
** and focus while the box is in use, and its tooltip.
*/
#include "tests/patcherview/components/box_component_fixture.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/qor_tooltip_window.h"

#include "support/menu_driver.h"
#include "support/private_display.h"
#include "support/window_settle.h"

#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/multitouch.h"

#include "boxes/editing/jbox_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {
namespace {

// One message as a handler received it. What x and y hold depends on the message: the point for
// mouse messages, the two deltas for the wheel, the key code in x for keys. Only hear_record fills
// the record.
struct Heard {
    std::string message;
    double x = 0, y = 0;
    qlong modifiers = 0;
    t_multitouch_event record{};
};

// The handlers are plain functions with no way to reach the running test, so they all append to
// this one log. SetUp empties it, and tests that switch the view's state halfway clear it again
// before the second part.
std::vector<Heard> &heard() {
    static std::vector<Heard> log;
    return log;
}

// What give_delay hands to the component. It outlives a single test, so SetUp puts it back to 0,
// the value that leaves the tooltip window's own delay in force.
int &hint_delay() {
    static int delay = 0;
    return delay;
}

// The message name is a template argument because a handler is not told which message called it.
// Each instantiation is a separate function that logs under its own name.
template <const char *Name> void *hear_point(PaintedBox *, object *, qpt pt, qlong modifiers) {
    heard().push_back({Name, pt.x, pt.y, modifiers, {}});
    return nullptr;
}

// Logs the deltas in x and y, where other mouse messages keep the position; the position itself is
// dropped.
void *hear_wheel(PaintedBox *, object *, qpt pt, qlong, double dx, double dy) {
    heard().push_back({"mousewheel", dx, dy, 0, {}});
    (void)pt;
    return nullptr;
}

// Answers 1 where the other handlers answer null: the key test expects keyPressed to come back
// true for a box in use.
template <const char *Name> void *hear_key(PaintedBox *, object *, qlong code, qlong, qlong) {
    heard().push_back({Name, double(code), 0, 0, {}});
    return reinterpret_cast<void *>(1);
}

template <const char *Name> void *hear_focus(PaintedBox *, object *, object *) {
    heard().push_back({Name});
    return nullptr;
}

// Copies the whole record into the log, so a test can read it after the call that delivered it has
// returned.
template <const char *Name> void *hear_record(PaintedBox *, object *, t_multitouch_event *r) {
    heard().push_back({Name, r->x, r->y, r->modifiers, *r});
    return nullptr;
}

void *give_delay(PaintedBox *, int *delay) {
    *delay = hint_delay();
    return nullptr;
}

// Named arrays rather than literals, since a string literal cannot be a template argument. The
// same array serves as the handler's argument and as the method name, so the two cannot drift
// apart.
constexpr char kDown[] = "mousedown", kDrag[] = "mousedrag", kUp[] = "mouseup",
               kDelta[] = "mousedragdelta", kKey[] = "key", kKeyUp[] = "keyup",
               kGained[] = "focusgained", kLost[] = "focuslost", kMtDown[] = "mt_mousedown",
               kMtDrag[] = "mt_mousedrag", kMtUp[] = "mt_mouseup";

// Instances are allocated with the size of PaintedBox, which is what lets the handlers and box()
// cast to it. A multitouch class keeps the ordinary mouse handlers too, so a press sent both ways
// would show up as extra messages in the log.
qorclass *make_class(const char *name, bool multitouch) {
    qorclass *k = class_new(name, nullptr, M(paintedbox_free), sizeof(PaintedBox), nullptr, 0);
    class_addmethod(k, M(paintedbox_paint), "paint", ATOM_CANT, 0);
    class_addmethod(k, M(hear_point<kDown>), kDown, ATOM_CANT, 0);
    class_addmethod(k, M(hear_point<kDrag>), kDrag, ATOM_CANT, 0);
    class_addmethod(k, M(hear_point<kUp>), kUp, ATOM_CANT, 0);
    class_addmethod(k, M(hear_point<kDelta>), kDelta, ATOM_CANT, 0);
    class_addmethod(k, M(hear_wheel), "mousewheel", ATOM_CANT, 0);
    class_addmethod(k, M(hear_key<kKey>), kKey, ATOM_CANT, 0);
    class_addmethod(k, M(hear_key<kKeyUp>), kKeyUp, ATOM_CANT, 0);
    class_addmethod(k, M(hear_focus<kGained>), kGained, ATOM_CANT, 0);
    class_addmethod(k, M(hear_focus<kLost>), kLost, ATOM_CANT, 0);
    class_addmethod(k, M(give_delay), "gethintdelay", ATOM_CANT, 0);
    if (multitouch) {
        class_addmethod(k, M(hear_record<kMtDown>), kMtDown, ATOM_CANT, 0);
        class_addmethod(k, M(hear_record<kMtDrag>), kMtDrag, ATOM_CANT, 0);
        class_addmethod(k, M(hear_record<kMtUp>), kMtUp, ATOM_CANT, 0);
        class_set_multitouch(k);
    }
    jbox_initclass(k, 0);
    return k;
}

// The class is registered on first use and kept for the whole process, so every test shares it and
// only the boxes are new.
qorclass *plain_class() {
    static qorclass *k = make_class("boxinput_test_box", false);
    return k;
}

// A box whose object offers its own context-menu items: how many it
// claims, the names it writes (at most 256), and what the user chose.
struct MenuItems {
    std::vector<std::string> names;
    // -1 reports the number of names really written. Any value from 0 up is reported as it stands,
    // which lets a test claim more items than it filled in.
    qlong claims = -1;
    std::vector<std::string> chosen;
};

MenuItems &menu_items() {
    static MenuItems m;
    return m;
}

// Serves two calls. With *count below 1 it fills the lists and sets the count; with 1 or more,
// *count is the chosen item, counted from 1. A count of 3 reads items[2] and logs "3 Beta". The
// item pointers lead into the strings of menu_items(), so the names must stay unchanged while a
// menu is up.
qlong offer_items(PaintedBox *, qlong *count, char **items, char **shortcuts, char *checked) {
    MenuItems &m = menu_items();
    if (*count >= 1) {
        m.chosen.push_back(std::to_string(*count) + " " + items[*count - 1]);
        return 0;
    }
    // The writing stops at 256 whatever is claimed: with claims at 300, 256 entries are filled and
    // 300 is reported.
    const size_t n = std::min<size_t>(m.names.size(), 256);
    for (size_t i = 0; i < n; i++) {
        items[i] = const_cast<char *>(m.names[i].c_str());
        shortcuts[i] = nullptr;
        checked[i] = i == 0;
    }
    *count = m.claims >= 0 ? m.claims : qlong(n);
    return 0;
}

// A class of its own, so that boxes of plain_class offer no items and their presses are not turned
// into menus.
qorclass *menu_class() {
    static qorclass *k = [] {
        qorclass *c = make_class("boxinput_test_menubox", false);
        class_addmethod(c, M(offer_items), "locked_contextmenu", ATOM_CANT, 0);
        return c;
    }();
    return k;
}

qorclass *multitouch_class() {
    static qorclass *k = make_class("boxinput_test_mtbox", true);
    return k;
}

// Drops everything but the names, so a test can compare the order and number of messages in one
// assertion.
std::vector<std::string> messages() {
    std::vector<std::string> names;
    for (const Heard &h : heard())
        names.push_back(h.message);
    return names;
}

// On a display of the process's own: its menus and tooltip belong to the
// active program only while its window has the focus, which on the shared
// test display another binary may take at any moment.
class BoxInput : protected PrivateDisplayFirst, public BoxComponentTest {
protected:
    void SetUp() override {
        if (!display.started())
            GTEST_SKIP() << display.failure();
        BoxComponentTest::SetUp();
        heard().clear();
        hint_delay() = 0;
        // The base fixture leaves the view unlocked. Locked is the state in which a box is in use,
        // so tests about editing unlock it themselves.
        patcherview_set_locked(v_, 1);
        // The set of held keys is static and shared by all components; a key left down by one test
        // would otherwise count as held in the next.
        BoxComponent::s_current_box_keys_down.clear();
    }
    // Like painted(), but for a given class and flags, always at (40, 30) and 60 x 20. The box is
    // noted in boxes_ so that TearDown frees it.
    BoxComponent *box(qorclass *k, long flags = 0) {
        auto *b = static_cast<PaintedBox *>(object_alloc(k));
        object_obex_store(b, gensym("#P"), p_);
        jbox_new(&b->b, flags, 0, nullptr);
        jbox_iosetup(&b->b.b_ob, &b->b.b_ob);
        const double r[4] = {40, 30, 60, 20};
        std::copy(r, r + 4, b->b.b_patching_rect);
        boxes_.push_back(&b->b.b_ob);
        return show(&b->b.b_ob);
    }
    // Components refer to their boxes, so they go first, then the boxes, and the view last through
    // the base class. The base's own clearing then finds nothing left.
    void TearDown() override {
        components_.clear();
        for (object *b : boxes_)
            object_free(b);
        BoxComponentTest::TearDown();
    }
    // An event of the main pointer at (x, y) of the component, pressed at
    // (down_x, down_y).
    static juce::MouseEvent event(BoxComponent *c, float x, float y, float down_x, float down_y,
                                  bool dragged, juce::ModifierKeys mods = {}) {
        const juce::Time now = juce::Time::getCurrentTime();
        // Pressure, orientation, rotation and the two tilts each get a different value, so a
        // mixed-up field shows. All are powers of two, exact as float and as double, so the record
        // can be compared without rounding.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods,
                                0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, c, c, now,
                                {down_x, down_y}, now, 1, dragged);
    }
    // The box's window shown and given the focus: the program is the
    // active one.
    static void bring_to_front(BoxComponent *c) {
        juce::Component *top = c->getTopLevelComponent();
        // A component without a native window cannot take the focus, so the top-level one is put
        // on the desktop first. The focus arrives through the event loop, hence the wait at the
        // end.
        if (!top->isOnDesktop())
            top->addToDesktop(0);
        top->setVisible(true);
        top->toFront(true);
        ASSERT_TRUE(pump_until([] { return juce::Process::isForegroundProcess(); }));
    }
    std::vector<object *> boxes_;
};

TEST_F(BoxInput, APressDragAndReleaseArriveAtBoxPointsAndOpenOneGesture) {
    BoxComponent *c = box(plain_class());
    // The component starts 7 units before the box: (10, 12) is (3, 5).
    c->mouseDown(event(c, 10, 12, 10, 12, false));
    EXPECT_TRUE(usergesture_isopen(1));
    c->mouseDrag(event(c, 20, 14, 10, 12, true));
    c->mouseUp(event(c, 20, 14, 10, 12, true));
    EXPECT_FALSE(usergesture_isopen(1));
    ASSERT_EQ(messages(), (std::vector<std::string>{"mousedown", "mousedrag", "mouseup"}));
    EXPECT_EQ(heard()[0].x, 3);
    EXPECT_EQ(heard()[0].y, 5);
    // The release at component x 20 is 20 - 7 = 13 in the box, so it carries its own position and
    // not that of the press.
    EXPECT_EQ(heard()[2].x, 13);
}

// The view is locked and the box would hear a press, so the silence comes from the missing press
// alone. Sending the message directly gives 0 as well.
TEST_F(BoxInput, ADragOrReleaseOfASourceThatNeverPressedSendsNothing) {
    BoxComponent *c = box(plain_class());
    c->mouseDrag(event(c, 20, 14, 10, 12, true));
    c->mouseUp(event(c, 20, 14, 10, 12, true));
    EXPECT_EQ(c->sendMouseMessage(event(c, 1, 1, 1, 1, false), gensym("mouseup")), 0);
    EXPECT_TRUE(heard().empty());
    EXPECT_FALSE(usergesture_isopen(1));
}

TEST_F(BoxInput, AMultitouchBoxGetsTheRecordOfEachSource) {
    BoxComponent *c = box(multitouch_class());
    const auto shift = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    c->mouseDown(event(c, 10, 12, 10, 12, false, shift));
    c->mouseDrag(event(c, 17, 12, 10, 12, true, shift));
    c->mouseUp(event(c, 17, 12, 10, 12, true));
    ASSERT_EQ(messages(), (std::vector<std::string>{"mt_mousedown", "mt_mousedrag", "mt_mouseup"}));
    // A reference into the log, good only while nothing more is logged; all three events have been
    // sent by now.
    const t_multitouch_event &r = heard()[0].record;
    EXPECT_EQ(r.source_kind, MULTITOUCH_SOURCE_MOUSE);
    EXPECT_EQ(r.source_index, 0);
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, 5);
    EXPECT_NE(r.modifiers, 0) << "Shift is among the modifier bits";
    EXPECT_DOUBLE_EQ(r.pressure, 0.5);
    EXPECT_DOUBLE_EQ(r.orientation, 0.25);
    EXPECT_DOUBLE_EQ(r.rotation, 0.125);
    EXPECT_DOUBLE_EQ(r.tilt_x, 0.0625);
    EXPECT_DOUBLE_EQ(r.tilt_y, 0.03125);
    // The drag at component x 17 gives 17 - 7 = 10.
    EXPECT_EQ(heard()[1].record.x, 10);
    EXPECT_FALSE(usergesture_isopen(1)) << "the last release closes the gesture";
}

// Each delta is measured from the event before, not from the press: 14 - 10 = 4, then 19 - 14 = 5
// across and 9 - 12 = -3 down. Together they make (9, -3), the whole way from press to release.
TEST_F(BoxInput, DragDeltasAddUpAndTheReleaseComesAtThePressPosition) {
    BoxComponent *c = box(plain_class(), JBOX_MOUSEDRAGDELTA);
    c->mouseDown(event(c, 10, 12, 10, 12, false));
    c->mouseDrag(event(c, 14, 12, 10, 12, true));
    c->mouseDrag(event(c, 14, 12, 10, 12, true)); // no movement: nothing
    c->mouseDrag(event(c, 19, 9, 10, 12, true));
    c->mouseUp(event(c, 19, 9, 10, 12, true));
    ASSERT_EQ(messages(), (std::vector<std::string>{"mousedown", "mousedragdelta",
                                                    "mousedragdelta", "mouseup"}));
    EXPECT_EQ(heard()[1].x, 4);
    EXPECT_EQ(heard()[1].y, 0);
    EXPECT_EQ(heard()[2].x, 5);
    EXPECT_EQ(heard()[2].y, -3);
    EXPECT_EQ(heard()[3].x, 3) << "the release is reported where the press was";
    EXPECT_EQ(heard()[3].y, 5);
}

TEST_F(BoxInput, TheWheelReachesABoxInUseWithBothDeltas) {
    BoxComponent *c = box(plain_class());
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = 0.25f;
    wheel.deltaY = -0.5f;
    c->mouseWheelMove(event(c, 10, 12, 10, 12, false), wheel);
    ASSERT_EQ(messages(), (std::vector<std::string>{"mousewheel"}));
    EXPECT_EQ(heard()[0].x, 0.25);
    EXPECT_EQ(heard()[0].y, -0.5);
}

TEST_F(BoxInput, KeysGoToABoxInUseAndAreReleasedWhenItLosesFocus) {
    BoxComponent *c = box(plain_class());
    const juce::KeyPress a('a');
    EXPECT_TRUE(c->keyPressed(a));
    EXPECT_TRUE(c->keyPressed(a)) << "a repeat is held once";
    EXPECT_EQ(BoxComponent::s_current_box_keys_down.size(), 1);
    // Two key messages but one held key, so losing the focus sends a single keyup and empties the
    // set.
    c->focusLost(juce::Component::focusChangedDirectly);
    EXPECT_EQ(messages(), (std::vector<std::string>{"key", "key", "keyup"}));
    EXPECT_TRUE(BoxComponent::s_current_box_keys_down.isEmpty());

    // Unlocked and selected, the key is the canvas's.
    heard().clear();
    patcherview_set_locked(v_, 0);
    select(c, true);
    EXPECT_FALSE(c->keyPressed(a));
    EXPECT_TRUE(heard().empty());
}

TEST_F(BoxInput, FocusIsToldToABoxInUseOnlyAndLossOnlyAfterGain) {
    BoxComponent *c = box(plain_class());
    c->handleFocusLost();
    EXPECT_TRUE(heard().empty()) << "no loss without a gain";
    c->handleFocusGained(juce::Component::focusChangedDirectly);
    c->handleFocusLost();
    EXPECT_EQ(messages(), (std::vector<std::string>{"focusgained", "focuslost"}));

    heard().clear();
    patcherview_set_locked(v_, 0);
    select(c, true);
    c->handleFocusGained(juce::Component::focusChangedDirectly);
    c->handleFocusLost();
    EXPECT_TRUE(heard().empty()) << "a selected box in an unlocked view is being edited";
}

TEST_F(BoxInput, AContextClickInALockedViewShowsTheObjectsItemsAndRunsTheChosenOne) {
    BoxComponent *c = box(menu_class());
    menu_items() = {{"Alpha", "---", "Beta"}, -1, {}};
    const juce::ModifierKeys context(juce::ModifierKeys::popupMenuClickModifier);
    // The separator takes no key stop: down from "Alpha" lands on "Beta", id 3.
    // A menu stays up only while the program is the active one.
    bring_to_front(c);
    // The assertions on the menu sit in a callback that runs only if a menu appears; this flag
    // keeps the test from passing without one.
    bool driven = false;
    with_menu([&] {
        c->mouseDown(event(c, 10, 12, 10, 12, false, context));
        return 0;
    },
              [](juce::Component &w) {
                  // Starting from a known item makes the one down key land on a known neighbour.
                  ASSERT_TRUE(highlight_menu_item(w, "Alpha"));
                  for (int key : {juce::KeyPress::downKey, juce::KeyPress::returnKey})
                      w.getPeer()->handleKeyPress(juce::KeyPress(key));
              },
              &driven);
    ASSERT_TRUE(driven) << "the menu never came up";
    EXPECT_EQ(menu_items().chosen, (std::vector<std::string>{"3 Beta"}));

    // No items: nothing shows, and the press goes on as any other.
    menu_items() = {};
    // Resetting the items also empties the chosen list, so the last check of this test sees only
    // what the escape key leaves.
    EXPECT_EQ(jbox_boxcontextmenu(c->getBox(), v_), 0);

    // An object claiming more than the menu holds loses the rest, never
    // the memory behind the list.
    for (int i = 0; i < 256; i++)
        menu_items().names.push_back("item " + std::to_string(i + 1));
    menu_items().claims = 300;
    qlong offered = 0;
    with_menu([&] { return int(offered = jbox_boxcontextmenu(c->getBox(), v_)); },
              [](juce::Component &w) { w.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey)); });
    EXPECT_EQ(offered, 256);
    EXPECT_TRUE(menu_items().chosen.empty()) << "escape chooses nothing";
}

// The box covers x 7 to 67 and y 7 to 27 of its component. (1, 20) is level with the box but 6
// units left of it.
TEST_F(BoxInput, TheMarginTakesNoClickAwayFromTheBox) {
    BoxComponent *c = box(plain_class());
    EXPECT_TRUE(c->hitTest(20, 12)) << "inside the box";
    EXPECT_FALSE(c->hitTest(1, 20)) << "the margin left of the box";
}

TEST_F(BoxInput, AHintShowsWithTheBoxsDelayCentredUnderTheBox) {
    BoxComponent *c = box(plain_class());
    object *b = c->getBox();
    EXPECT_EQ(c->getTooltipClientUnderMouse(), nullptr) << "no hint, no tip";
    jbox_set_hintstring(b, "gain in dB");
    hint_delay() = 120;
    EXPECT_EQ(c->getTooltipClientUnderMouse(), c);
    EXPECT_EQ(c->getTooltip(), "gain in dB");
    EXPECT_EQ(c->getDelayBeforeTipAppears(), 120);

    const juce::Rectangle<int> screen = c->getScreenBounds();
    juce::Rectangle<int> tip(0, 0, 50, 20);
    // The area is far larger than any display, so nothing limits the tip: it is centred, half its
    // 50 pixels left of the middle, and starts 10 below the component.
    c->updateTooltipBounds("gain in dB", {}, {-10000, -10000, 20000, 20000}, tip);
    EXPECT_EQ(tip, juce::Rectangle<int>(screen.getCentreX() - 25,
                                        screen.getBottom() + 10, 50, 20));
    // Near the bottom edge the tip stays inside the area.
    juce::Rectangle<int> kept(0, 0, 50, 20);
    // The area ends at the component's bottom - 100 + 110 = 10 pixels below it. The 20-pixel tip
    // would start just there, so it has to move up by its full height.
    const juce::Rectangle<int> area(screen.getX() - 100, screen.getY() - 100, 300,
                                    screen.getHeight() + 110);
    c->updateTooltipBounds("gain in dB", {}, area, kept);
    EXPECT_EQ(kept.getBottom(), area.getBottom());

    jbox_set_hidden(b, 1);
    EXPECT_EQ(c->getTooltip(), "") << "a hidden box has no tip";
    patcherview_set_locked(v_, 0);
    // Shown again before the next check, so that only the unlocked view can be what silences the
    // hint.
    jbox_set_hidden(b, 0);
    EXPECT_EQ(c->getTooltip(), "") << "an unlocked view shows no hints";
}

} // namespace
} // namespace qor::test

namespace qor::test {
namespace {

// The program's tooltip window over a box near the bottom of the display.
TEST_F(BoxInput, TheTooltipWindowWaitsTheBoxsDelayAndShowsItsHintUnderIt) {
    BoxComponent *c = box(plain_class());
    jbox_set_hintstring(c->getBox(), "gain in dB");
    hint_delay() = 120;
    const juce::Rectangle<int> area =
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // Tips show only while the program is in front: its window has focus.
    juce::Component *top = c->getTopLevelComponent();
    // So close to the bottom edge that the tip does not fit below the box and must be pushed up.
    top->setTopLeftPosition(area.getX() + 200, area.getBottom() - 80);
    bring_to_front(c);

    QorTooltipWindow window(700);
    // getTipFor also sets the window's current delay from the client, so it has to run before the
    // delay is read.
    EXPECT_EQ(window.getTipFor(*c), "gain in dB");
    EXPECT_EQ(window.getCurrentDelay(), 120);
    const juce::Rectangle<int> box = c->getScreenBounds();
    // Shown directly, without waiting for the pointer to rest; the delay is checked as a value
    // only.
    window.displayTip(box.getCentre(), "gain in dB");
    ASSERT_TRUE(window.isVisible());
    const juce::Rectangle<int> tip = window.getBounds();
    EXPECT_EQ(tip.getX(), box.getX() + box.getWidth() / 2 - tip.getWidth() / 2);
    EXPECT_EQ(tip.getBottom(), area.getBottom()) << "kept inside the display";
    EXPECT_GT(tip.getY(), box.getY()) << "below the middle of the box";

    // The user sees the hint's text: dark strokes on the tip's background.
    const juce::Image shot = window.createComponentSnapshot(window.getLocalBounds());
    // A pixel just inside the left edge at half height stands for the background. Pixels that
    // differ from it by more than 0.4 in brightness count as strokes.
    const juce::Colour ground = shot.getPixelAt(1, shot.getHeight() / 2);
    int strokes = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 2; x < shot.getWidth() - 2; ++x)
            strokes += std::abs(shot.getPixelAt(x, y).getBrightness() - ground.getBrightness()) > 0.4f;
    EXPECT_GT(strokes, 40) << "the tip shows text";
    window.hideTip();

    // A client with no delay of its own keeps the window's.
    hint_delay() = 0;
    // Called only for its effect on the delay: a box answering 0 brings back the 700 given to the
    // constructor.
    window.getTipFor(*c);
    EXPECT_EQ(window.getCurrentDelay(), 700);
    juce::Component plain;
    window.getTipFor(plain);
    EXPECT_EQ(window.getCurrentDelay(), 700);
    EXPECT_EQ(window.getClient(), nullptr);
    top->removeFromDesktop();
}

} // namespace
} // namespace qor::test
