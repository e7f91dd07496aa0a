// The patcher holder: made only for three objects; a rounded, always-on-
// top window without taskbar entry or shadow, sized by its border, with
// the handler's options and limits; its click screen asking a handler
// what each move, press, double click and key means, through the
// window's peer; what the server shows of the window and the tracked box;
// the count button's place as a table; closing by a click
// outside, by losing the focus and by the handler; and a view freed while
// the holder shows is never called again.
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>
#include "tests/windows/auxiliary/auxiliary_window_fixture.h"

#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/patcherview_entries.h"
#include "patcherview/view/patcherview_object.h"
#include "windows/auxiliary/jpatcherholder.h"
#include "windows/auxiliary/jpatcherholder_component.h"
#include "windows/auxiliary/patcher_click_screen.h"

#include "qor/atom.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/obex.h"

#include <map>
#include <string>
#include <vector>

namespace {

using namespace qor::test;
using namespace qor::test::window;

// Answers the click screen's questions from a table and records each one
// as "question box" (a key's code after it).
struct t_handler {
    // The object header comes first, so a pointer to the struct and a pointer to its ob are the
    // same address; the tests pass &handler_->ob and &target_->ob as objects.
    object ob;
    void *obex;
    // The list and the table are held by pointer because the struct's memory comes from
    // object_alloc, which runs no C++ constructors. The class's new method allocates both and its
    // free method deletes them.
    std::vector<std::string> *heard;
    std::map<std::string, atom> *answers;
    qlong options;
    double limits[4];
    // While this is false, resizelimits returns without touching the caller's array, which stands
    // for a handler that sets no limits.
    bool answers_limits;
};

// Gives a box a printable name for the record: "none" for a null pointer and "box" for one without
// an id, so a question asked off every box can be told from one about a box.
std::string name_of(object *box) {
    if (!box)
        return "none";
    symbol *id = jbox_get_id(box);
    return id ? id->name : "box";
}

// One method serves every question registered with it, and the message name in s tells them apart.
// Only the third argument (the box) and a fourth, if present, are recorded: three arguments give
// "clickaction <id>", four give "keyaction <id> <code>". The first two arguments are not looked
// at.
void handler_question(t_handler *x, symbol *s, qlong argc, atom *argv, atom *rv) {
    std::string line = s->name;
    line += " " + name_of(argc > 2 ? static_cast<object *>(atom_getobj(argv + 2)) : nullptr);
    if (argc > 3)
        line += " " + std::to_string(atom_getlong(argv + 3));
    x->heard->push_back(line);
    // find is used rather than [] so that asking leaves no empty entry in the table. A question
    // without an answer leaves rv as the caller set it, which is how a test plays a handler that
    // says nothing.
    if (auto it = x->answers->find(s->name); it != x->answers->end() && rv)
        *rv = it->second;
}

// Builds and registers the class on the first call and returns the same one afterwards, through
// the function's static. The unary plus turns each captureless lambda into the plain function
// pointer that M takes.
qorclass *handler_class() {
    static qorclass *c = [] {
        qorclass *k = class_new(
            "ph_test_handler",
            M(+[](symbol *, qlong, atom *) -> void * {
                // A captureless lambda cannot reach k, so the class is looked up by name. That
                // works because an instance is made only after class_register has run.
                auto *x = static_cast<t_handler *>(
                    object_alloc(class_findbyname(gensym("nobox"), gensym("ph_test_handler"))));
                x->heard = new std::vector<std::string>;
                x->answers = new std::map<std::string, atom>;
                return x;
            }),
            M(+[](t_handler *x) {
                delete x->heard;
                delete x->answers;
            }),
            sizeof(t_handler), nullptr, ATOM_GIMME, 0);
        class_obexoffset_set(k, offsetof(t_handler, obex));
        // These are the questions that return a value: ATOM_GIMMEBACK hands the method an extra
        // atom to fill. The methods added below take raw pointers or return nothing, so they have
        // functions of their own.
        for (const char *q : {"trackaction", "clickaction", "doubleclickaction", "keyaction",
                              "caption", "specialcount", "specialclick"})
            class_addmethod(k, M(handler_question), q, ATOM_GIMMEBACK, 0);
        // The options go out through the caller's pointer, so a test has to set them on the
        // handler before the holder asks.
        class_addmethod(k, M(+[](t_handler *x, qlong *options) { *options = x->options; }),
                        "holderoptions", ATOM_CANT, 0);
        // The first value is the minimum width and the last the maximum height, as the window test
        // below reads them back.
        class_addmethod(k, M(+[](t_handler *x, double *limits) {
                            if (x->answers_limits)
                                for (int i = 0; i < 4; i++)
                                    limits[i] = x->limits[i];
                        }),
                        "resizelimits", ATOM_CANT, 0);
        class_addmethod(k, M(+[](t_handler *x) { x->heard->push_back("invisaction"); }),
                        "invisaction", ATOM_CANT, 0);
        class_addmethod(k, M(+[](t_handler *x, symbol *, qlong, atom *) {
                            x->heard->push_back("resizeaction");
                        }),
                        "resizeaction", ATOM_GIMME, 0);
        class_addmethod(k, M(+[](t_handler *x) { x->heard->push_back("showtarget"); }),
                        "showtarget", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// handler_class() has to run first: object_new finds the class by name, and it is registered
// there.
t_handler *new_handler() {
    handler_class();
    return static_cast<t_handler *>(object_new(gensym("nobox"), gensym("ph_test_handler")));
}

atom long_atom(qlong v) {
    atom a;
    atom_setlong(&a, v);
    return a;
}
atom sym_atom(const char *s) {
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}
// A null pointer still gives an atom set as an object, which the construction test uses for an
// argument of the right type with nothing in it.
atom obj_atom(object *o) {
    atom a;
    atom_setobj(&a, o);
    return a;
}

// Holds one holder with the two objects it talks to. The handler and the target are of the same
// recording class but keep separate lists, so a test can tell what was asked of the handler from
// what the target was told.
class PatcherHolder : public OnPrivateDisplay<CanvasTest> {
protected:
    void SetUp() override {
        // GTEST_SKIP returns only from the function it stands in, so a skip in the base has to be
        // checked here before anything is made.
        OnPrivateDisplay::SetUp();
        if (IsSkipped())
            return;
        jpatcherholder_initclass();
        handler_ = new_handler();
        target_ = new_handler();
    }
    void TearDown() override {
        // The holder goes before the handler and target, since it was made with pointers to both.
        // The null checks cover a skipped SetUp and the tests that free the holder themselves and
        // clear holder_.
        if (holder_)
            object_free(holder_);
        if (handler_)
            object_free(handler_);
        if (target_)
            object_free(target_);
        if (!IsSkipped())
            CanvasTest::TearDown();
    }
    object *ready_box(double x, double y, double w, double h) { return &ready(x, y, w, h)->b.b_ob; }
    // The arguments go in the order view, target, handler. The result is kept in holder_ for
    // TearDown to free, so a test that calls this again must free the previous holder first.
    t_jpatcherholder *make(object *handler = nullptr) {
        atom args[3] = {obj_atom(view_), obj_atom(&target_->ob),
                        obj_atom(handler ? handler : &handler_->ob)};
        holder_ = static_cast<t_jpatcherholder *>(
            object_new_typed(gensym("nobox"), gensym("jpatcherholder"), 3, args));
        return holder_;
    }
    // Valid only between a successful make() and the freeing of the holder, as holder_ is followed
    // without a check.
    JPatcherHolderComponent &window() const { return *holder_->h_window; }
    PatcherClickScreen &screen() const { return *window().getClickScreen(); }
    // Sends vis and then runs the message loop until the window is really showing. A failed ASSERT
    // marks the test as failed but leaves only this helper, not the test that called it.
    void show() {
        object_method(holder_, gensym("vis"));
        ASSERT_TRUE(pump_until([&] { return window().isShowing(); }));
    }
    // A pointer event at a point of the canvas, through the window's peer.
    void pointer(juce::Point<int> at, bool down, int clicks = 1) {
        // The canvas point is converted at the moment of the call, so the same canvas point still
        // hits the same box after the window has been dragged.
        pointer_in_window(window().getLocalPoint(canvas(), at), down, clicks);
    }
    // The meaning of an event follows from the one before it: not down is a plain move, or a
    // release if the button was held; down is a press, or a drag if it was held already. Needing
    // no canvas, this also works once the view is gone.
    void pointer_in_window(juce::Point<int> at, bool down, int clicks = 1) {
        // JUCE joins presses into a double click by their time stamps. With clicks above 1, press,
        // release and press are 50 ms apart, so the two presses lie 100 ms apart; otherwise they
        // lie 800 ms apart and stay single.
        clock_ += clicks > 1 ? 50 : 400;
        const auto p = at.toFloat();
        window().getPeer()->handleMouseEvent(
            juce::MouseInputSource::InputSourceType::mouse, p,
            down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
            juce::MouseInputSource::defaultPressure, 0.0f, clock_);
    }
    void click(juce::Point<int> at) {
        pointer(at, true);
        pointer(at, false);
    }
    // The middle of the box's component in canvas coordinates, or (0, 0) when the canvas has no
    // component for the box.
    juce::Point<int> centre_of(object *box) {
        BoxComponent *c = canvas()->boxComponentFromBox(box);
        return c ? canvas()->getLocalPoint(c, c->getLocalBounds().getCentre()) : juce::Point<int>();
    }
    // Moves that pass the quiet time after a key.
    void settle_keys() { juce::Thread::sleep(int(PatcherClickScreen::keyQuietMs) + 20); }
    std::vector<std::string> &heard() { return *handler_->heard; }
    static std::string id(object *box) { return jbox_get_id(box)->name; }
    // Runs messages for a fixed time, with no condition to end it early. Passing true makes the
    // dispatch return at once on an empty queue, so the deadline is still checked when nothing
    // arrives.
    static void pump_for(int ms) {
        const auto end = juce::Time::getMillisecondCounter() + juce::uint32(ms);
        while (juce::Time::getMillisecondCounter() < end)
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                juce::Thread::yield();
    }

    // Event time starts at the real time and is then moved on by hand, so a slow machine cannot
    // turn a double click into two single ones.
    juce::int64 clock_ = juce::Time::currentTimeMillis();
    t_handler *handler_ = nullptr, *target_ = nullptr;
    t_jpatcherholder *holder_ = nullptr;
};

TEST_F(PatcherHolder, IsMadeOnlyFromThreeObjects) {
    // One atom has the right type but no object, the other the wrong type; the table puts them in
    // different argument places.
    atom none = obj_atom(nullptr), number = long_atom(3);
    const struct {
        std::vector<atom> args;
        bool made;
    } cases[] = {
        {{obj_atom(view_), obj_atom(&target_->ob), obj_atom(&handler_->ob)}, true},
        {{obj_atom(view_), obj_atom(&target_->ob)}, false},
        {{number, obj_atom(&target_->ob), obj_atom(&handler_->ob)}, false},
        {{obj_atom(view_), none, obj_atom(&handler_->ob)}, false},
        {{obj_atom(view_), obj_atom(&target_->ob), none}, false},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        // The row is copied because the table is const and the call takes a pointer to atoms it
        // could write to.
        auto args = cases[i].args;
        auto *x = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcherholder"),
                                                         qlong(args.size()), args.data()));
        EXPECT_EQ(x != nullptr, cases[i].made) << i;
        if (x)
            object_free(x);
    }
}

TEST_F(PatcherHolder, TheWindowIsRoundedOnTopAndTakesTheHandlersOptions) {
    // The options act as bits: 1 asks for the resize corner and 4 for a fixed aspect ratio, so 5
    // gives both and 0 neither.
    const struct {
        qlong options;
        bool limits;
        bool corner, aspect;
    } cases[] = {{0, false, false, false}, {1, false, true, false}, {5, true, true, true},
                 {4, true, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        handler_->options = c.options;
        handler_->answers_limits = c.limits;
        // Fractions show the rounding: 100.4 must come back as a minimum width of 100 and 500.6 as
        // a maximum height of 501.
        const double limits[4] = {100.4, 80, 600, 500.6};
        std::copy(limits, limits + 4, handler_->limits);
        make();
        JPatcherHolderComponent &w = window();
        EXPECT_EQ(w.getName(), "PatcherHolder");
        EXPECT_TRUE(w.isAlwaysOnTop());
        // A display that cannot show see-through windows gets it opaque.
        EXPECT_EQ(w.getBackgroundColour(),
                  juce::Colours::white.withAlpha(
                      juce::Desktop::canUseSemiTransparentWindows() ? 0.4f : 1.0f));
        const int flags = w.getDesktopWindowStyleFlags();
        EXPECT_EQ(flags & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
        EXPECT_EQ(flags & juce::ComponentPeer::windowHasDropShadow, 0);
        EXPECT_TRUE(w.isOnDesktop());
        EXPECT_FALSE(w.isVisible()) << "shown only by vis";
        EXPECT_EQ(w.isResizable(), c.corner);
        juce::ResizableCornerComponent *corner = nullptr;
        // The corner is found by type among the window's children. Its 18 pixel square starts 24
        // pixels in from the right and bottom edges, which leaves a margin of 6.
        for (auto *child : w.getChildren())
            if (auto *r = dynamic_cast<juce::ResizableCornerComponent *>(child))
                corner = r;
        EXPECT_EQ(corner != nullptr, c.corner);
        if (corner)
            EXPECT_EQ(corner->getBounds(),
                      juce::Rectangle<int>(w.getWidth() - 24, w.getHeight() - 24, 18, 18));
        EXPECT_EQ(w.getBoundsConstrainer() != nullptr, c.aspect);
        // The limits sit on whichever constrainer is in force: the window's own bounds constrainer
        // when the aspect is fixed, else the one of the resizable window. Both rows that set
        // limits also fix the aspect.
        auto *limiter = c.aspect ? w.getBoundsConstrainer() : w.getConstrainer();
        if (c.limits) {
            ASSERT_NE(limiter, nullptr);
            EXPECT_EQ(limiter->getMinimumWidth(), 100);
            EXPECT_EQ(limiter->getMaximumHeight(), 501);
        }
        // Placed by its content: the border added round it, rounded.
        qrect to = {40.4, 60.6, 300, 200};
        // setrect places the content, not the window: 40.4 and 60.6 round to 40 and 61, then the
        // border's left and top are taken off the position and its full width and height added to
        // the size.
        object_method(holder_, gensym("setrect"), &to);
        const auto border = w.getContentComponentBorder();
        EXPECT_EQ(w.getBounds(), juce::Rectangle<int>(40 - border.getLeft(), 61 - border.getTop(),
                                                      300 + border.getLeftAndRight(),
                                                      200 + border.getTopAndBottom()));
        qrect back{};
        // getrect takes the border away again, so it returns the rounded content position, not the
        // fractions that were set.
        object_method(holder_, gensym("getrect"), &back);
        EXPECT_EQ(back.x, 40);
        EXPECT_EQ(back.y, 61);
        EXPECT_EQ(back.width, 300);
        if (c.aspect)
            EXPECT_DOUBLE_EQ(w.getBoundsConstrainer()->getFixedAspectRatio(),
                             double(w.getWidth()) / w.getHeight());
        EXPECT_EQ(qlong(object_method(holder_, gensym("paintsbackground"))), 1);
        // Freed within the loop because the next make() overwrites holder_, and cleared so that
        // TearDown does not free it a second time.
        object_free(holder_);
        holder_ = nullptr;
    }
}

// canvasBounds is checked by arithmetic alone, with no holder made. For the box (100, 50, 60, 20)
// the button's centre must be (130, 50), so half of it stands above the box; the third row shows
// that a negative x is carried through.
TEST_F(PatcherHolder, TheCountButtonSitsCentredOnTheBoxsTopEdge) {
    const juce::Font font = PrototypeButtonComponent::font();
    const struct {
        juce::Rectangle<double> box;
        qlong count;
    } cases[] = {{{100, 50, 60, 20}, 7}, {{0, 0, 10, 10}, 12}, {{-30, 40, 200, 35}, 1024}};
    for (const auto &c : cases) {
        // The expected size is measured with the button's own font, since text widths differ
        // between machines: 14 is added to the width and 6 to the rounded height.
        const double w = font.getStringWidth(juce::String(c.count)) + 14;
        const double h = juce::roundToInt(font.getHeight()) + 6;
        const auto r = PrototypeButtonComponent::canvasBounds(c.box, c.count);
        EXPECT_DOUBLE_EQ(r.getWidth(), w) << c.count;
        EXPECT_DOUBLE_EQ(r.getHeight(), h) << c.count;
        EXPECT_DOUBLE_EQ(r.getCentreX(), c.box.getCentreX()) << c.count;
        EXPECT_DOUBLE_EQ(r.getCentreY(), c.box.getY()) << c.count;
    }
}

// What the server shows of the holder: the window rounded with radius 15
// (its corners empty, its frame along the edges), the patcher's
// background inside, and the tracked box outlined in white 4 pixels out,
// its caption on black at 0.75 under it and the count button on its top
// edge.
TEST_F(PatcherHolder, TheServerShowsTheRoundedWindowAndTheTrackedBox) {
    object *a = ready_box(40, 40, 80, 30);
    make();
    show();
    (*handler_->answers)["trackaction"] = sym_atom("Pick a");
    (*handler_->answers)["specialcount"] = long_atom(7);
    pointer(centre_of(a), false);
    ASSERT_EQ(screen().getTrackedBox(), a);
    // The window is painted before its pixels are read, so the image shows the highlight set by
    // the move just made.
    ASSERT_TRUE(system->grab->paint_now(window())) << system->grab->failure();
    const juce::Image seen = system->grab->pixels_of(window());
    ASSERT_TRUE(seen.isValid()) << system->grab->failure();
    const int w = window().getWidth(), h = window().getHeight();
    const juce::Colour background = window().getBackgroundColor();
    // Allows each colour channel to be off by 3, for rounding in blending and in the display's
    // pixel format. Alpha is not compared.
    auto near = [](juce::Colour c, juce::Colour want) {
        return std::abs(c.getRed() - want.getRed()) <= 3 &&
               std::abs(c.getGreen() - want.getGreen()) <= 3 &&
               std::abs(c.getBlue() - want.getBlue()) <= 3;
    };
    auto at = [&](int x, int y) { return seen.getPixelAt(x, y); };
    // The frame's colour is sampled from the middle of the left edge and the other edges are
    // compared with it. It must first differ from the background, or a window without a frame
    // would pass.
    const juce::Colour frame = at(0, h / 2);
    EXPECT_FALSE(near(frame, background));
    for (juce::Point<int> edge : {juce::Point<int>(w / 2, 0), {w - 1, h / 2}, {w / 2, h - 1}})
        EXPECT_TRUE(near(at(edge.x, edge.y), frame))
            << edge.toString() << " " << at(edge.x, edge.y).toDisplayString(true);
    // Each point lies beyond the arc: (5, 0) is about 18 pixels from the arc's centre at (15, 15),
    // more than the radius of 15. Pixels outside the rounding read as black.
    for (juce::Point<int> corner :
         {juce::Point<int>(0, 0), {5, 0}, {0, 5}, {w - 1, h - 1}, {w - 6, h - 1}, {w - 1, 4}})
        EXPECT_LT(at(corner.x, corner.y).getBrightness(), 0.05f)
            << corner.toString() << " lies outside the rounding";
    EXPECT_TRUE(near(at(w / 2, h / 2), background)) << at(w / 2, h / 2).toDisplayString(true);
    EXPECT_TRUE(near(at(w - 40, h - 40), background));

    // The box stands at (40, 40, 80, 30) of the canvas.
    const juce::Rectangle<int> outline =
        window().getLocalArea(canvas(), juce::Rectangle<int>(40, 40, 80, 30)).expanded(4);
    // The points on the top and bottom lines are taken 14 pixels from the left end, away from the
    // count button, which sits over the middle of the top edge.
    for (juce::Point<int> line : {juce::Point<int>(outline.getX(), outline.getCentreY()),
                                  {outline.getRight(), outline.getCentreY()},
                                  {outline.getX() + 14, outline.getY()},
                                  {outline.getX() + 14, outline.getBottom()}})
        EXPECT_TRUE(near(at(line.x, line.y), juce::Colours::white))
            << line.toString() << " " << at(line.x, line.y).toDisplayString(true);
    // The outline starts 4 pixels outside the box, so 8 pixels in from it is 4 pixels inside the
    // box.
    EXPECT_TRUE(near(at(outline.getX() + 8, outline.getCentreY()), background))
        << "the box itself draws nothing";
    // Black at 0.75 leaves a quarter of the background: a channel of 200 comes out as 50.
    const juce::Colour caption = background.interpolatedWith(juce::Colours::black, 0.75f);
    // Left of the caption's text, inside its shade.
    const float text = juce::Font("Arial", 14.0f, juce::Font::bold).getStringWidthFloat("Pick a");
    // The shade reaches 3 pixels past the centred text, so 2 pixels in from its left edge is still
    // 1 pixel short of the first letter.
    const juce::Point<int> shade(juce::roundToInt(float(outline.getCentreX()) - text / 2 - 3) + 2,
                                 outline.getBottom() + 10);
    EXPECT_TRUE(near(at(shade.x, shade.y), caption)) << at(shade.x, shade.y).toDisplayString(true);
    // Beside the count's digit, inside the button.
    const juce::Point<int> button = window().getLocalPoint(canvas(), juce::Point<int>(80 - 7, 40));
    // The box's middle is at x = 80 and its top at y = 40. The button reaches 7 pixels plus half
    // the digit's width to each side, so 7 pixels left of the middle is inside it and clear of the
    // digit.
    EXPECT_TRUE(near(at(button.x, button.y), juce::Colour(102, 124, 46)))
        << at(button.x, button.y).toDisplayString(true);
}

TEST_F(PatcherHolder, MovesAskWhatABoxMeansAndHighlightIt) {
    object *a = ready_box(40, 40, 80, 30);
    object *b = ready_box(200, 150, 80, 30);
    make();
    show();
    (*handler_->answers)["trackaction"] = sym_atom("Pick a");
    (*handler_->answers)["specialcount"] = long_atom(7);
    pointer(centre_of(a), false);
    // The whole list is compared, so a move onto a box must ask exactly these two questions, in
    // this order.
    EXPECT_EQ(heard(),
              (std::vector<std::string>{"trackaction " + id(a), "specialcount " + id(a)}));
    EXPECT_EQ(screen().getTrackedBox(), a);
    EXPECT_EQ(screen().getCaption(), gensym("Pick a"));
    ASSERT_NE(screen().getCountButton(), nullptr);
    EXPECT_EQ(screen().getCountButton()->getCount(), 7);

    // The same place again asks nothing.
    heard().clear();
    pointer(centre_of(a), false);
    EXPECT_TRUE(heard().empty());

    // Within the quiet time after a key, moves change nothing.
    window().getPeer()->handleKeyPress(juce::KeyPress('x'));
    // The key press asks the handler a question of its own, so the record is emptied before the
    // move is judged.
    heard().clear();
    pointer(centre_of(b), false);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(screen().getTrackedBox(), a);
    settle_keys();
    // One pixel further on, because the pointer already stands at the centre of b and a move to
    // the same place asks nothing.
    pointer(centre_of(b) + juce::Point<int>(1, 0), false);
    EXPECT_EQ(screen().getTrackedBox(), b);

    // A box that tracks the pointer itself is not highlighted.
    (*handler_->answers)["trackaction"] = sym_atom("__track__");
    pointer(centre_of(a), false);
    EXPECT_EQ(screen().getTrackedBox(), nullptr);
    EXPECT_EQ(screen().getCaption(), nullptr);
    // Off every box: nothing is asked, nothing highlighted.
    heard().clear();
    // The point lies right of a, which ends at x = 120, and above b, which starts at y = 150.
    pointer({350, 20}, false);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(screen().getCountButton(), nullptr);
}

// The answer to keyaction has three forms here: an object is the box to highlight, 0 names none,
// and 1 closes the holder.
TEST_F(PatcherHolder, KeysChooseBoxesAndTabClearsTheHighlight) {
    object *a = ready_box(40, 40, 80, 30);
    object *b = ready_box(200, 150, 80, 30);
    make();
    show();
    (*handler_->answers)["keyaction"] = obj_atom(b);
    (*handler_->answers)["caption"] = sym_atom("Bee");
    (*handler_->answers)["specialcount"] = long_atom(3);
    EXPECT_TRUE(window().getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::downKey)));
    // The key's own question is followed by those that fetch the caption and the count of the
    // chosen box, hence at least three entries; the ASSERT also guards the index below.
    ASSERT_GE(heard().size(), 3u);
    // rfind with position 0 tests for a prefix, so the key code at the end is left open. The box
    // is "none" because nothing is highlighted yet.
    EXPECT_EQ(heard()[0].rfind("keyaction none ", 0), 0u) << heard()[0];
    EXPECT_EQ(screen().getTrackedBox(), b);
    EXPECT_EQ(screen().getCaption(), gensym("Bee"));
    EXPECT_NE(screen().getCountButton(), nullptr);

    // Tab: the button goes; with no box named the highlight goes too.
    (*handler_->answers)["keyaction"] = long_atom(0);
    heard().clear();
    window().getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::tabKey));
    ASSERT_FALSE(heard().empty());
    // The key question now carries b, the box highlighted by the previous key.
    EXPECT_EQ(heard()[0].rfind("keyaction " + id(b) + " ", 0), 0u) << heard()[0];
    EXPECT_EQ(screen().getCountButton(), nullptr);
    EXPECT_EQ(screen().getTrackedBox(), nullptr);
    EXPECT_EQ(screen().getCaption(), nullptr);

    // The handler's 1 closes the holder.
    (*handler_->answers)["keyaction"] = long_atom(1);
    window().getPeer()->handleKeyPress(juce::KeyPress('q'));
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(heard().back(), "invisaction");
    EXPECT_EQ(target_->heard->back(), "showtarget");
    (void)a;
}

TEST_F(PatcherHolder, PressesGoToTheBoxOnlyWhenTheHandlerSaysSo) {
    object *a = ready_box(40, 40, 80, 30);
    make();
    show();
    // No answer: nothing happens, the holder stays.
    click(centre_of(a));
    // The record is searched rather than compared whole, since the pointer's arrival on the box
    // can add questions of its own.
    EXPECT_NE(std::find(heard().begin(), heard().end(), "clickaction " + id(a)), heard().end());
    EXPECT_TRUE(window().isVisible());
    // A press on an empty spot drags the window.
    pointer({350, 250}, false);
    pump_for(50);
    pointer({350, 250}, true);
    const auto before = window().getScreenPosition();
    // The button is still down, so this event is a drag; the next one, without the button, ends
    // it.
    pointer({380, 270}, true);
    pointer({380, 270}, false);
    const auto moved = window().getScreenPosition();
    EXPECT_NE(moved, before) << "dragged from an empty spot";
    // A press on a box the handler keeps for itself drags nothing.
    pointer(centre_of(a), true);
    // The same kind of drag, begun on the box: the window must stay where the first drag left it.
    pointer(centre_of(a) + juce::Point<int>(40, 30), true);
    pointer(centre_of(a) + juce::Point<int>(40, 30), false);
    EXPECT_EQ(window().getScreenPosition(), moved);
    // Double clicks ask their own question; 1 closes.
    (*handler_->answers)["doubleclickaction"] = long_atom(1);
    // Two full clicks, 50 ms between events, make the second press a double click.
    pointer(centre_of(a), true, 2);
    pointer(centre_of(a), false, 2);
    pointer(centre_of(a), true, 2);
    pointer(centre_of(a), false, 2);
    EXPECT_NE(std::find(heard().begin(), heard().end(), "doubleclickaction " + id(a)),
              heard().end());
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(heard().back(), "invisaction");
    EXPECT_EQ(target_->heard->back(), "showtarget");
    // Closing also turns off the view's visible attribute, not just the window.
    EXPECT_EQ(object_attr_getlong(view_, gensym("visible")), 0);
}

TEST_F(PatcherHolder, AClickOutsideClosesWithoutInvisaction) {
    make();
    show();
    // The modal state is what lets a click in another window reach the holder, as JUCE reports
    // such input to the modal component.
    ASSERT_TRUE(window().isCurrentlyModal(false));
    juce::Component outside;
    outside.setBounds(700, 500, 100, 100);
    outside.addToDesktop(0);
    outside.setVisible(true);
    // The event goes to the other window's peer, in that window's coordinates, so the pointer
    // helpers do not fit. It still advances clock_, which keeps the time stamps in order.
    outside.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {10, 10},
                                        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                        juce::MouseInputSource::defaultPressure, 0.0f, clock_ += 400);
    outside.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {10, 10},
                                        juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                        0.0f, clock_ += 20);
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(window().isCurrentlyModal(false));
    // A click outside leaves the handler untold, while the target still hears showtarget; the
    // other ways of closing tested here that start from the user tell both.
    EXPECT_EQ(std::find(heard().begin(), heard().end(), "invisaction"), heard().end());
    EXPECT_EQ(target_->heard->back(), "showtarget");
}

TEST_F(PatcherHolder, LosingTheFocusClosesWithInvisaction) {
    make();
    show();
    window().grabKeyboardFocus();
    if (!window().hasKeyboardFocus(true))
        GTEST_SKIP() << "the display gave the window no focus";
    juce::Component::unfocusAllComponents();
    // Checked without running the message loop: the holder has to close within the loss of focus
    // itself.
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(heard().back(), "invisaction");
    EXPECT_EQ(target_->heard->back(), "showtarget");
}

TEST_F(PatcherHolder, AViewFreedWhileItShowsIsNeverCalledAgain) {
    object *a = ready_box(40, 40, 80, 30);
    make();
    show();
    // Converted while the canvas still exists, because pointer() and centre_of() go through the
    // canvas and cannot be used once the view is freed.
    const auto at = window().getLocalPoint(canvas(), centre_of(a));
    (*handler_->answers)["trackaction"] = sym_atom("A");
    pointer_in_window(at, false);
    ASSERT_EQ(screen().getTrackedBox(), a);
    object_free(view_);
    view_ = nullptr;
    // Moves, keys, painting and closing all go on without the view.
    pointer_in_window(at + juce::Point<int>(2, 2), false);
    window().getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::tabKey));
    window().repaint();
    pump_until([] { return true; });
    // Without a view to take the colour from, the window falls back to black at half opacity.
    EXPECT_EQ(window().getBackgroundColor(), juce::Colours::black.withAlpha(0.5f));
    // Closing has to work without the view too, and the target must still be told.
    window().closeHolder(true);
    EXPECT_EQ(target_->heard->back(), "showtarget");
    object_free(holder_);
    holder_ = nullptr;
}

} // namespace
