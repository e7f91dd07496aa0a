// Gestures of a drawn document's real window that end unusually or reach
// past the press: a box freed in the middle of its own gesture, a line
// reconnected by its end handle, a dropped line's fade, corners placed
// by clicks, the initial window rectangle sized at its edge, and the
// scroll to boxes moved out of sight.
#include "tests/patcherview/canvas/document_window_editing_fixture.h"
#include "tests/boxes/lines/line_fixture.h"

#include "graphics/input/mouse_cursor.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/patchline_handle_component.h"

#include "support/class_helpers.h"

#include "core/classes/class_record.h"

#include "qor/boxtext.h"
#include "qor/eventcontext.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"

#include <atomic>
#include <functional>

namespace {

using namespace qor::test;

// A box that frees itself when pressed, or hears the pointer.
struct GestureBox {
    // The box must stay the first member: the same pointer is used as a GestureBox, as the object
    // the patcher lists and as the jbox that jbox_new and jbox_free take.
    jbox b;
};

// Messages the gesture boxes received, in order of arrival. The list has no link to a particular
// box, so it can still be read after the box that filled it is gone.
std::vector<std::string> &box_heard() {
    static std::vector<std::string> list;
    return list;
}

bool &free_on_press() {
    static bool yes = false;
    return yes;
}

// The name is recorded before the box may free itself, and x is not touched after object_free,
// since its memory is gone by the time the method returns to its caller.
void *gesturebox_down(GestureBox *x, object *, qpt, long) {
    box_heard().push_back("mousedown");
    if (free_on_press())
        object_free(x);
    return nullptr;
}

// Each Name makes a separate function with its own address, so one body can be registered for
// several messages and still record which one came.
template <const char *Name> void *gesturebox_hear(GestureBox *, object *, qpt, long) {
    box_heard().push_back(Name);
    return nullptr;
}

// These have to be named arrays because a string literal cannot be a template argument. The same
// arrays name the methods in gesturebox_class, so the name registered and the name recorded agree.
constexpr char kDrag[] = "mousedrag", kUp[] = "mouseup";

void gesturebox_free(GestureBox *x) { jbox_free(&x->b); }

// Declared ahead because the two need each other: gesturebox_new allocates from the class, and the
// class is built with the address of gesturebox_new.
qorclass *gesturebox_class();

// Builds the box from the dictionary among its arguments, and makes nothing when there is none.
// jbox_ready comes last, once jbox_new has succeeded; a failure before that frees what was
// allocated and returns null.
void *gesturebox_new(symbol *, qlong argc, atom *argv) {
    if (!object_dictionaryarg(argc, argv))
        return nullptr;
    auto *x = static_cast<GestureBox *>(object_alloc(gesturebox_class()));
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, 0, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    jbox_ready(&x->b);
    return x;
}

// The class is built and registered on the first call, and later calls return the same pointer.
// The constructor calls this too, which is sound because the static is complete before a box can
// be made.
qorclass *gesturebox_class() {
    static qorclass *k = [] {
        qorclass *c = class_new("gesture_test_box", M(gesturebox_new),
                                M(gesturebox_free), sizeof(GestureBox),
                                nullptr, ATOM_GIMME, 0);
        class_addmethod(c, M(gesturebox_down), "mousedown", ATOM_CANT, 0);
        class_addmethod(c, M(gesturebox_hear<kDrag>), kDrag, ATOM_CANT, 0);
        class_addmethod(c, M(gesturebox_hear<kUp>), kUp, ATOM_CANT, 0);
        jbox_initclass(c, 0);
        class_register(gensym("box"), c);
        // Goes with gesturebox_new, which refuses arguments that carry no dictionary.
        c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        return c;
    }();
    return k;
}

// Lines and handles are looked up anew on each call instead of being kept, so a test can ask again
// after a gesture or an undo has changed the document.
class DocumentWindowGesture : public DocumentWindowEditing {
protected:
    // The document's boxes by their place: obj-1 at (20, 10), obj-2 at
    // (20, 100), obj-3 at (115, 100).
    object *box_at(double x, double y) const {
        // The comparison is exact, so a box is found only while it stands at its whole-number
        // place in the document. Look boxes up before a gesture moves them; afterwards the answer
        // may be null.
        for (object *o : boxes)
            if (rect(o).x == x && rect(o).y == y)
                return o;
        return nullptr;
    }
    void TearDown() override {
        // Both values are static and outlive the fixture. Left set, the flag would make the next
        // test's gesture box free itself, and old messages would spoil an exact comparison of the
        // list.
        free_on_press() = false;
        box_heard().clear();
    }
    // The window pixel at the centre of a component.
    juce::Point<float> centre_of(juce::Component *c) const {
        // Both positions are taken on the screen and subtracted, so the nesting between component
        // and window drops out. A centre at (500, 300) in a window at (400, 100) gives (100, 200).
        auto *top = harness.canvas()->getTopLevelComponent();
        return (c->getScreenBounds().getCentre() - top->getScreenPosition()).toFloat();
    }
    // The end handles shown on the selected lines.
    std::vector<PatchlineHandleComponent *> handles() const {
        std::vector<PatchlineHandleComponent *> out;
        // Held in a std::function because the lambda calls itself. A hidden handle is left out,
        // but the walk still goes through the children of every component.
        std::function<void(juce::Component *)> walk = [&](juce::Component *c) {
            if (auto *h = dynamic_cast<PatchlineHandleComponent *>(c); h && h->isVisible())
                out.push_back(h);
            for (juce::Component *child : c->getChildren())
                walk(child);
        };
        walk(harness.canvas());
        return out;
    }
    // The cursor the toolkit shows at a window point: the one of the
    // deepest component there.
    juce::MouseCursor cursor_at(juce::Point<float> p) const {
        juce::Component *top = harness.canvas()->getTopLevelComponent();
        juce::Component *under = top->getComponentAt(p.toInt());
        // A point with no component under it gives the default cursor instead of a null access.
        return under ? under->getMouseCursor() : juce::MouseCursor();
    }
    // Finds the first line leaving the given outlet, counted from 0. A null destination matches a
    // line to any box, and a null result means there is none, which the tests use to show that a
    // line has gone.
    object *line_from(object *box, long outlet, object *to = nullptr) const {
        for (object *l = jpatcher_get_firstline(harness.patcher()); l; l = jpatchline_get_nextline(l))
            if (jpatchline_get_box1(l) == box && jpatchline_get_outletnum(l) == outlet &&
                (!to || jpatchline_get_box2(l) == to))
                return l;
        return nullptr;
    }
    // Counts what the patcher holds, so a dropped line that is still fading is included; the fade
    // test depends on that.
    size_t all_lines() const {
        size_t n = 0;
        for (object *l = jpatcher_get_firstline(harness.patcher()); l; l = jpatchline_get_nextline(l))
            n++;
        return n;
    }
    object *add_gesture_box(double x, double y) {
        // Called for its side effect: the class has to be registered before newobject_sprintf
        // looks it up by name.
        gesturebox_class();
        // The size is fixed at 60 by 20, so a box placed at (250, 200) has its centre at (280,
        // 210), the point the tests press.
        object *b = newobject_sprintf(harness.patcher(),
                                      "@qorclass gesture_test_box @patching_rect %g %g 60 20", x, y);
        harness.paint_now();
        return b;
    }
    // Compares addresses only and never reads through the argument, so it may be asked about a box
    // that has already been freed.
    bool contains(object *box) const {
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            if (b == box)
                return true;
        return false;
    }
    // Selects the line by a click on its middle and grabs the handle at
    // its inlet end.
    PatchlineHandleComponent *inlet_handle(object *line) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        jpatchline_get_startpoint(line, &x1, &y1);
        jpatchline_get_endpoint(line, &x2, &y2);
        (void)x1;
        (void)y1;
        (void)x2;
        // The click lands 8 units above the line's inlet end: with the end at y 100 it is at 92,
        // on the line and short of the box. It selects the line, which brings up the handles
        // searched next.
        harness.click(at(x2, y2 - 8));
        // Other selected lines and the outlet end have handles too, so both the line and the side
        // are checked. Null means the click did not bring up the wanted handle; pressing it is
        // left to the caller.
        for (PatchlineHandleComponent *h : handles())
            if (h->getLineComponent() && h->getLineComponent()->getObject() == line && !h->getIsOnOutletSide())
                return h;
        return nullptr;
    }
};

TEST_F(DocumentWindowGesture, ABoxThatFreesItselfOnItsPressEndsTheGestureQuietly) {
    // In a locked view the press goes to the box's own mousedown instead of selecting or moving
    // the box.
    patcherview_set_locked(harness.view(), 1);
    object *b = add_gesture_box(250, 200);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(contains(b));
    free_on_press() = true;
    const juce::Point<float> p = at(280, 210);
    harness.press(p);
    EXPECT_FALSE(contains(b)) << "freed by its own press";
    // The drag and release still arrive from the window although their target is gone. The exact
    // list below fails if either is delivered to any gesture box.
    harness.drag(p + juce::Point<float>(20, 10));
    harness.release(p + juce::Point<float>(20, 10));
    EXPECT_EQ(box_heard(), std::vector<std::string>{"mousedown"}) << "nothing reaches the freed box";
    EXPECT_FALSE(usergesture_isopen(1)) << "the gesture its press opened has ended";

    // The next gesture works as before.
    patcherview_set_locked(harness.view(), 0);
    harness.wait(1000);
    harness.click(centre(boxes[2]));
    EXPECT_EQ(selected(), std::vector<object *>{boxes[2]});
}

TEST_F(DocumentWindowGesture, ABoxFreedByAScriptWhileItIsDraggedEndsTheMove) {
    object *b = add_gesture_box(250, 200);
    ASSERT_NE(b, nullptr);
    const juce::Point<float> p = at(280, 210);
    harness.press(p);
    // A first drag gets the move under way before the box is freed, so the drag and release that
    // follow belong to a move without its box.
    harness.drag(p + juce::Point<float>(10, 0));
    object_free(b);
    harness.paint_now();
    harness.drag(p + juce::Point<float>(30, 0));
    harness.release(p + juce::Point<float>(30, 0));
    EXPECT_FALSE(contains(b));
    EXPECT_FALSE(usergesture_isopen(1)) << "the gesture its press opened has ended";
    EXPECT_LE(steps(), 1u) << "at most the move begun";
    // Zero steps and one step are both accepted above, so whatever is left is undone here. The
    // assertion also ends the loop if an undo fails, which would otherwise repeat for good.
    while (steps() > 0)
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
    harness.wait(1000);
    harness.click(centre(boxes[1]));
    EXPECT_EQ(selected(), std::vector<object *>{boxes[1]});
}

TEST_F(DocumentWindowGesture, AnEndHandleReconnectsTheLineKeepingItsColourAsOneStep) {
    object *src = box_at(20, 10), *green_to = box_at(115, 100), *other = box_at(20, 100);
    object *green = line_from(src, 1, green_to);
    ASSERT_NE(green, nullptr);
    jrgba colour{};
    // Read before the drag, because the line found afterwards may be another object and has to be
    // compared with this value.
    object_attr_getcolor(green, gensym("patchlinecolor"), &colour);
    PatchlineHandleComponent *handle = inlet_handle(green);
    ASSERT_NE(handle, nullptr) << "a selected line shows its end handles";
    const size_t total = all_lines();

    // Dropped on the other box's inlet: the line goes there.
    const juce::Point<float> from = centre_of(handle), to = io(other, 0, false);
    harness.press(from);
    // The pointer goes by stages, a short pull off the handle, the halfway point and then the
    // inlet, so that the line is really dragged before it is dropped.
    harness.drag(from + juce::Point<float>(-10, 5));
    harness.drag((from + to) / 2);
    harness.drag(to);
    harness.release(to);
    EXPECT_EQ(line_from(src, 1, green_to), nullptr);
    object *moved = line_from(src, 1, other);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(jpatchline_get_inletnum(moved), 0);
    jrgba now{};
    object_attr_getcolor(moved, gensym("patchlinecolor"), &now);
    EXPECT_DOUBLE_EQ(now.green, colour.green);
    EXPECT_DOUBLE_EQ(now.red, colour.red);
    // An unchanged total shows that the line was moved: a copy left behind or a second line made
    // would raise it.
    EXPECT_EQ(all_lines(), total);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(top(), "movelines");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_NE(line_from(src, 1, green_to), nullptr) << "undo puts the line back";
    EXPECT_EQ(line_from(src, 1, other), nullptr);
    EXPECT_EQ(all_lines(), total);
}

TEST_F(DocumentWindowGesture, AHandleDroppedBackInPlaceOrEscapedChangesNothing) {
    object *src = box_at(20, 10), *dst = box_at(115, 100);
    object *green = line_from(src, 1, dst);
    ASSERT_NE(green, nullptr);
    const size_t total = all_lines();
    {
        PatchlineHandleComponent *handle = inlet_handle(green);
        ASSERT_NE(handle, nullptr);
        const juce::Point<float> from = centre_of(handle), back = io(dst, 0, false);
        harness.press(from);
        // Pulled 50 pixels away first (30 across, 40 down), so that the return to the same inlet
        // is a real drop and not a press without movement.
        harness.drag(from + juce::Point<float>(30, 40));
        harness.drag(back);
        harness.release(back);
        EXPECT_EQ(steps(), 0u) << "dropped where it was: no undo step";
        EXPECT_NE(line_from(src, 1, dst), nullptr);
        EXPECT_EQ(all_lines(), total);
    }
    harness.wait(1000);
    {
        // Looked up again because the drop above may have left a different line object in the same
        // place.
        object *line = line_from(src, 1, dst);
        PatchlineHandleComponent *handle = inlet_handle(line);
        ASSERT_NE(handle, nullptr);
        const juce::Point<float> from = centre_of(handle);
        harness.press(from);
        harness.drag(from + juce::Point<float>(60, 80));
        harness.key(juce::KeyPress(juce::KeyPress::escapeKey));
        // The button comes up after Escape has ended the drag; this late release must neither drop
        // the line nor enter an undo step.
        harness.release(from + juce::Point<float>(60, 80));
        EXPECT_NE(line_from(src, 1, dst), nullptr) << "Escape puts the line back";
        EXPECT_EQ(steps(), 0u);
        EXPECT_TRUE(harness.canvas()->getPendingLines().empty());
    }
}

TEST_F(DocumentWindowGesture, ALineDroppedOnNothingFadesShortOrLongWithShift) {
    LineTime time;
    const struct {
        const char *why;
        int flags;
        // Times in milliseconds after the release, on either side of the fade: 80 and 300 around
        // 125, 1700 and 2400 around 2000.
        double alive_at, gone_at;
    } cases[] = {{"plain: 125 ms", 0, 80, 300},
                 {"Shift: 2 s", juce::ModifierKeys::shiftModifier, 1700, 2400}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        LineTime::advance(100);
        const size_t before = all_lines();
        const juce::Point<float> from = io(boxes[1], 1, true), to = at(300, 250);
        harness.press(from);
        harness.drag((from + to) / 2);
        harness.drag(to);
        {
            // The keys are held only around the release, since it is the modifier at the drop that
            // chooses the length of the fade.
            HeldKeys held(k.flags);
            harness.release(to, juce::ModifierKeys(k.flags));
        }
        EXPECT_EQ(all_lines(), before + 1) << "the dropped line fades first";
        LineTime::advance(k.alive_at);
        EXPECT_EQ(all_lines(), before + 1);
        // The clock has already gone forward by alive_at, so only the rest is added: 220 for the
        // plain case, 700 with Shift.
        LineTime::advance(k.gone_at - k.alive_at);
        EXPECT_EQ(all_lines(), before) << "and is gone after its fade";
        EXPECT_EQ(steps(), 0u);
        harness.wait(1000);
    }
}

TEST_F(DocumentWindowGesture, SegmentedClicksPlaceCornersAndOptionTakesTheLastBack) {
    object *src = box_at(20, 100), *dst = box_at(115, 100);
    // A Shift-click on the outlet leaves the line on the pointer.
    {
        // Shift turns segmented lines on for this line (they are off).
        HeldKeys held(juce::ModifierKeys::shiftModifier);
        harness.press(io(src, 1, true), juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    }
    // Let go on the outlet where it was pressed and with Shift already up; the line stays pending
    // and follows the pointer from click to click.
    harness.release(io(src, 1, true));
    ASSERT_EQ(harness.canvas()->getPendingLines().size(), 1u);
    object *pending = harness.canvas()->getPendingLines().front();
    // The pending line may have corners of its own at the start, so the later counts are compared
    // with each other and not with fixed numbers.
    const qlong start_corners = jpatchline_get_nummidpoints(pending);
    harness.move(at(60, 170));
    harness.click(at(60, 170));
    harness.move(at(160, 170));
    harness.click(at(160, 170));
    ASSERT_EQ(harness.canvas()->getPendingLines().size(), 1u);
    const qlong two = jpatchline_get_nummidpoints(pending);
    EXPECT_GT(two, start_corners) << "each click adds a corner";
    {
        const juce::ModifierKeys option(juce::ModifierKeys::altModifier);
        HeldKeys held(juce::ModifierKeys::altModifier);
        // Clicked at the same point as the corner before it, so only the modifier makes the
        // difference between adding a corner and removing one.
        harness.click(at(160, 170), option);
    }
    const qlong one = jpatchline_get_nummidpoints(pending);
    EXPECT_LT(one, two) << "Option-click takes the last corner back";
    harness.move(at(170, 60));
    harness.click(at(170, 60));
    const juce::Point<float> inlet = io(dst, 0, false);
    harness.move(inlet);
    harness.click(inlet);
    EXPECT_TRUE(harness.canvas()->getPendingLines().empty());
    object *made = line_from(src, 1, dst);
    ASSERT_NE(made, nullptr);
    atom *av = nullptr;
    qlong n = 0;
    // With av null and n zero the call allocates the atoms itself, and the caller has to free them
    // with sysmem_freeptr.
    atom_setattrval(&n, &av, gensym("midpoints"), made);
    std::vector<double> corners;
    for (qlong i = 0; av && i < n; i++)
        corners.push_back(atom_getfloat(av + i));
    if (av)
        sysmem_freeptr(av);
    // Two corners placed (60, 170) and (170, 60), the one at (160, 170)
    // taken back.
    bool first = false, second = false, taken = false;
    // The attribute is a flat list of x and y in turn, so the loop goes by pairs, and the i + 1
    // test keeps it from reading past the end.
    for (size_t i = 0; i + 1 < corners.size(); i += 2) {
        first |= std::abs(corners[i + 1] - 170) < 6 && std::abs(corners[i] - 60) < 6;
        second |= std::abs(corners[i + 1] - 60) < 6 && std::abs(corners[i] - 170) < 6;
        // Held to 1 unit, where the kept corners are allowed 6, so only a corner really at (160,
        // 170) counts; a bend at (170, 170), for example, does not.
        taken |= std::abs(corners[i] - 160) < 1 && std::abs(corners[i + 1] - 170) < 1;
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_FALSE(taken);
    EXPECT_EQ(steps(), 1u) << "one step for the whole line";
}

TEST_F(DocumentWindowGesture, TheInitialWindowRectangleIsSizedAtItsEdgeAsOneStep) {
    atom r[4];
    atom_setfloat(r, 0);
    atom_setfloat(r + 1, 0);
    atom_setfloat(r + 2, 300);
    atom_setfloat(r + 3, 200);
    ASSERT_EQ(object_attr_setvalueof(harness.patcher(), gensym("openrect"), 4, r), QERR_NONE);
    auto openrect = [&] {
        // Starts at zero, so a read that fills nothing in cannot pass for the expected size.
        double v[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(harness.patcher(), gensym("openrect"), 4, v);
        return std::vector<double>(v, v + 4);
    };
    // The size grows by the distance dragged, not to the pointer: pressed at 301 and pulled 40, a
    // width of 300 becomes 340. An edge ignores movement along itself, so the 25 down changes
    // nothing there. Presses 1 unit off the edge still count, and 300 - 400 stops at 5.
    const struct {
        const char *why;
        double px, py, dx, dy;
        std::vector<double> want;
        int cursor;
    } cases[] = {
        {"the right edge", 301, 150, 40, 25, {0, 0, 340, 200}, JMOUSE_CURSOR_RESIZE_RIGHTEDGE},
        {"the bottom edge", 250, 199, 40, 30, {0, 0, 300, 230}, JMOUSE_CURSOR_RESIZE_BOTTOMEDGE},
        {"the corner", 299, 201, 20, 10, {0, 0, 320, 210}, JMOUSE_CURSOR_RESIZE_BOTTOMRIGHTCORNER},
        {"no smaller than 5", 300, 150, -400, 0, {0, 0, 5, 200}, JMOUSE_CURSOR_RESIZE_RIGHTEDGE},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        harness.wait(1000);
        const juce::Point<float> p = at(k.px, k.py);
        harness.move(p);
        // Checked before the press, so it is the hover alone that has to show which edge would be
        // taken.
        EXPECT_TRUE(cursor_at(p) == qor::mouse_cursor(k.cursor)) << "the cursor shown";
        harness.press(p);
        harness.drag(at(k.px + k.dx / 2, k.py + k.dy / 2));
        harness.drag(at(k.px + k.dx, k.py + k.dy));
        harness.release(at(k.px + k.dx, k.py + k.dy));
        EXPECT_EQ(openrect(), k.want);
        EXPECT_EQ(steps(), 1u);
        EXPECT_EQ(top(), "Change Initial Window Position");
        // The undo is checked and also resets the rectangle, so each case starts from 300 by 200
        // with no steps on the stack.
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(openrect(), (std::vector<double>{0, 0, 300, 200}));
    }
    // Away from the edges a press makes a rubber band, not a size.
    harness.wait(1000);
    // This point is 100 units from the right edge and 50 from the bottom, well clear of both.
    harness.press(at(200, 150));
    harness.drag(at(240, 170));
    harness.release(at(240, 170));
    EXPECT_EQ(openrect(), (std::vector<double>{0, 0, 300, 200}));
    EXPECT_EQ(steps(), 0u);
}

TEST_F(DocumentWindowGesture, ABoxDroppedOutOfSightIsScrolledIntoView) {
    object *b = boxes[2];
    harness.click(centre(b));
    const juce::Point<float> from = centre(b);
    // Taken before the drag, because the drop itself scrolls the view; the check that the box went
    // out of sight needs the old rectangle.
    const qrect visible = harness.canvas()->getVisibleCanvasRect();
    // Released at once, far past the window's right edge: no scroll step
    // ran while dragging.
    const juce::Point<float> to = from + juce::Point<float>(float(visible.width + 400), 0);
    harness.press(from);
    harness.drag(from + juce::Point<float>(20, 0));
    harness.drag(to);
    harness.release(to);
    const qrect moved = rect(b);
    EXPECT_GT(moved.x, visible.x + visible.width) << "the box went out of sight";
    EXPECT_EQ(top(), "Move box");
    auto *viewport = harness.canvas()->getViewport();
    // Asked right after the release, while the scroll is still running; a wait before this line
    // could let it finish.
    EXPECT_TRUE(viewport->isAnimating()) << "the view scrolls, animated";
    const qrect shown = harness.canvas()->getVisibleCanvasRect();
    EXPECT_TRUE(jgraphics_rectintersectsrect(&moved, &shown)) << "towards the box";
}

} // namespace
