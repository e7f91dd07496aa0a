// The fill demonstration box and the segment bar in a patcher window on the
// test's own X server, driven by pointer events through the window's peer:
// what they paint is read back from the server, what they tell their
// listeners is recorded, and the segment bar's caption is looked for on the
// desktop under the hovered span.
#include "support/document_window_harness.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "patcher/notify/patcher_notify.h"
#include "styles/fills/fills.h"
#include "windows/toolbars/toolbar_caption_component.h"
#include "windows/toolbars/toolbar_simple_items.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "support/class_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

symbol *sym(const char *text) { return gensym(text); }

// ---- a listener that records what the box tells it ----

struct Heard {
    std::string message;
    void *data;
};

struct t_listener {
    object ob;
    // Held by pointer because object_alloc works from the size given to class_new and runs no C++
    // constructor; listener_new makes the vector and listener_free deletes it.
    std::vector<Heard> *heard;
};

qorclass *g_listener = nullptr;

void *listener_new() {
    auto *x = static_cast<t_listener *>(object_alloc(g_listener));
    x->heard = new std::vector<Heard>();
    return x;
}
void listener_free(t_listener *x) { delete x->heard; }
void *listener_notify(t_listener *x, symbol *, symbol *msg, void *, void *data) {
    // Attribute changes are left out, since the tests set attributes themselves and compare the
    // list as a whole or by position; an extra "attr_modified" would shift the entries. Symbols
    // compare by address because gensym returns the same pointer for the same text.
    if (msg && msg != sym("attr_modified"))
        x->heard->push_back({msg->name, data});
    return nullptr;
}

t_listener *listen_to(object *box) {
    // The class is made and registered at the first call and kept in g_listener for later tests,
    // so its name is registered once per process. It goes under "nobox", the namespace object_new
    // looks in below.
    if (!g_listener) {
        g_listener = class_new("styleboxes_listener", qor::test::M(listener_new), qor::test::M(listener_free),
                               sizeof(t_listener), nullptr, 0);
        class_addmethod(g_listener, qor::test::M(listener_notify), "notify", ATOM_CANT, 0);
        class_register(sym("nobox"), g_listener);
    }
    auto *l = static_cast<t_listener *>(object_new(sym("nobox"), sym("styleboxes_listener")));
    // Attaching makes the listener a client of the box, so what the box notifies arrives in
    // listener_notify. The caller owns the listener; the fixture frees it in TearDown.
    object_attach_byptr_register(l, box, sym("box"));
    return l;
}

std::vector<std::string> names(const t_listener *l) {
    std::vector<std::string> out;
    for (const Heard &h : *l->heard)
        out.push_back(h.message);
    return out;
}

// ---- the document and its pixels ----

std::string document(const char *cls, double w, double h, const char *extra) {
    // The box stands at 20, 20 in a locked patcher, the offset that at() adds back. The text in
    // extra goes in front of "patching_rect", so a non-empty one has to end in a comma or the JSON
    // breaks.
    return std::string(R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
        "rect" : [ 40.0, 40.0, 320.0, 240.0 ], "locked" : 1,
        "boxes" : [ { "box" : { "id" : "obj-1", "qorclass" : ")") +
           cls + R"(", "numinlets" : 1, "numoutlets" : 0, )" + extra + R"( "patching_rect" : [ 20.0, 20.0, )" +
           std::to_string(w) + ", " + std::to_string(h) + R"( ] } } ], "lines" : [ ] } })";
}

int byte(double v) { return int(std::lround(v * 255)); }

// Red, green and blue may each be off by up to 3 in 255, which leaves room for rounding in
// painting; alpha is not compared.
bool near(juce::Colour c, const jrgba &want, int tolerance = 3) {
    return std::abs(int(c.getRed()) - byte(want.red)) <= tolerance &&
           std::abs(int(c.getGreen()) - byte(want.green)) <= tolerance &&
           std::abs(int(c.getBlue()) - byte(want.blue)) <= tolerance;
}

std::string text(juce::Colour c) { return c.toDisplayString(true).toStdString(); }

class StyleBoxesWindow : public testing::Test {
protected:
    void SetUp() override {
        // A missing display skips the test, while another harness failure fails it. GTEST_SKIP
        // returns from SetUp at once and TearDown still runs, which is why TearDown tests listener
        // for null.
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        qor::toolbar_simple_items_initclasses(); // the "caption" class
    }
    void TearDown() override {
        if (listener)
            object_free(listener);
    }
    // Writes the document to a file named after the class, opens that in the harness and takes the
    // patcher's first object, which is the one box in it. The class check makes a document that
    // opened with another object fail here and not in a later pixel test. The listener is attached
    // last, so a false return leaves it null.
    bool open(const char *cls, double w, double h, const char *extra = "") {
        folder.put(std::string(cls) + ".qorpat", document(cls, w, h, extra));
        if (!harness.open(folder.full(std::string(cls) + ".qorpat")))
            return false;
        box = jpatcher_get_firstobject(harness.patcher());
        if (!box || jbox_get_qorclass(box) != sym(cls))
            return false;
        listener = listen_to(box);
        return true;
    }
    // The window pixel at a point of the box.
    juce::Point<float> at(double bx, double by) const { return harness.window_point(20 + bx, 20 + by); }
    juce::Colour pixel(const juce::Image &shown, double bx, double by) const {
        const juce::Point<float> p = at(bx, by);
        return shown.getPixelAt(int(std::floor(p.x)), int(std::floor(p.y)));
    }
    // What the window shows once the changes made outside an event are
    // painted.
    juce::Image shown() {
        jpatcher_redrawpendingnow(harness.patcher());
        // EXPECT and not ASSERT, because ASSERT returns void and this function returns an image.
        // The tests check the first image they take with isValid before reading pixels.
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        return harness.pixels();
    }
    void send(const char *selector, std::vector<atom> args) {
        typedmess(box, sym(selector), int16_t(args.size()), args.data());
    }

    qor::test::DocumentWindowHarness harness;
    qor::test::TempFolder folder{"qor_styleboxes"};
    object *box = nullptr;
    t_listener *listener = nullptr;
};

atom a_sym(const char *s) {
    atom a;
    atom_setsym(&a, sym(s));
    return a;
}
atom a_float(double v) {
    atom a;
    atom_setfloat(&a, v);
    return a;
}
atom a_long(qlong v) {
    atom a;
    atom_setlong(&a, v);
    return a;
}

// The caption windows the desktop shows now.
std::vector<ToolbarCaptionComponent *> captions_shown() {
    std::vector<ToolbarCaptionComponent *> found;
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); i++)
        if (auto *c = dynamic_cast<ToolbarCaptionComponent *>(desktop.getComponent(i)))
            if (c->isVisible())
                found.push_back(c);
    return found;
}

qlong value_of(object *box, const char *name) {
    // No segment state is -99, so that value shows when the box left v unwritten. A name without a
    // segment is expected to answer 0, as "s47" does below.
    qlong v = -99;
    object_method(box, sym("getvalue"), sym(name), &v);
    return v;
}

// ---- the segment bar ----

const jrgba kBar{0.9, 0.9, 0.9, 1}, kOne{0.2, 0.4, 0.8, 1}, kTwo{0.8, 0.2, 0.2, 1};

TEST_F(StyleBoxesWindow, RectbarPaintsItsSegmentsHoversClicksAndShowsItsCaptionUnderTheSpan) {
    // The box is 12 high against a normal height of 5: points at y 2 lie in the bar, while y 8, 9
    // and 10 lie in the part that a segment fills once it is hovered.
    ASSERT_TRUE(open("rectbar", 100, 12)) << harness.failure();
    jrgba theme{};
    object_attr_getcolor(box, sym("bgcolor"), &theme);
    EXPECT_EQ(object_attr_getlong(box, sym("normalheight")), 5);
    object_attr_setcolor(box, sym("bgcolor"), &kBar);
    object_attr_setcolor(box, sym("color"), &kOne);
    object_attr_setcolor(box, sym("color2"), &kTwo);
    // The arguments are name, start, end and state. State 1 paints with "color" and 2 with
    // "color2"; "b" leaves the state out and gets 0, which is not drawn yet keeps its place, so
    // "a", "b" and "c" have the indexes 0, 1 and 2 in "mouseover".
    send("addrect", {a_sym("a"), a_float(10), a_float(30), a_long(1)});
    send("addrect", {a_sym("b"), a_float(40), a_float(60)});
    send("addrect", {a_sym("c"), a_float(70), a_float(90), a_long(2)});

    juce::Image image = shown();
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(near(pixel(image, 5, 2), kBar)) << text(pixel(image, 5, 2));
    EXPECT_TRUE(near(pixel(image, 20, 2), kOne)) << text(pixel(image, 20, 2));
    EXPECT_FALSE(near(pixel(image, 20, 8), kOne)) << "unhovered segments are the bar's height";
    EXPECT_TRUE(near(pixel(image, 50, 2), kBar)) << "a state-0 segment is not drawn";
    EXPECT_TRUE(near(pixel(image, 80, 2), kTwo)) << text(pixel(image, 80, 2));

    // Hovering "a": it grows to the box's height, brightened, the listeners
    // hear "rectbar_track" and the caption shows under its span.
    harness.move(at(20, 2));
    EXPECT_EQ(object_attr_getlong(box, sym("mouseover")), 0);
    ASSERT_EQ(names(listener), std::vector<std::string>{"rectbar_track"});
    EXPECT_EQ(listener->heard->front().data, harness.view());
    jrgba bright;
    jgraphics_jrgba_brighter(&bright, &kOne, 0.25);
    image = shown();
    EXPECT_TRUE(near(pixel(image, 20, 10), bright)) << text(pixel(image, 20, 10));
    EXPECT_TRUE(near(pixel(image, 20, 2), bright));
    ASSERT_EQ(captions_shown().size(), 1u);
    // Over "c" (70 to 90), where the caption has room in the window.
    harness.move(at(80, 2));
    EXPECT_EQ(object_attr_getlong(box, sym("mouseover")), 2);
    std::vector<ToolbarCaptionComponent *> captions = captions_shown();
    ASSERT_EQ(captions.size(), 1u) << "one caption, the one before replaced";
    EXPECT_EQ(captions[0]->getText(), "Set to Default Value");
    double sx = 0, sy = 0;
    // The left end of the span and the top of the box in screen coordinates: the box's own 20 plus
    // the 70 where "c" starts. The span is 20 wide, so its centre is sx + 10, and the box is 12
    // high, so its lower edge is sy + 12. Both sums take one canvas unit as one screen pixel.
    patcherview_canvas_to_screen(harness.view(), 20 + 70, 20, &sx, &sy);
    const juce::Rectangle<int> under = captions[0]->getScreenBounds();
    EXPECT_NEAR(under.getCentreX(), sx + 10, 1) << "centred on the span";
    EXPECT_EQ(under.getY(), int(sy) + 12) << "just below it";

    // A point exactly on a segment's end hits nothing; a state-0 segment
    // shows no caption.
    harness.move(at(30, 2));
    EXPECT_EQ(object_attr_getlong(box, sym("mouseover")), -1);
    harness.move(at(50, 2));
    EXPECT_EQ(object_attr_getlong(box, sym("mouseover")), 1);
    EXPECT_TRUE(captions_shown().empty());
    // Below the bar's height only the hovered segment still answers.
    harness.move(at(80, 9));
    // The pointer comes from "b", so "c" is back at the normal height of 5 and y 9 misses it.
    // Coming straight from a hovered "c" it would still be hit, so the order of these moves
    // matters.
    EXPECT_EQ(object_attr_getlong(box, sym("mouseover")), -1);

    // A click on "a" flips its state and tells who was clicked.
    listener->heard->clear();
    harness.move(at(20, 2));
    harness.click(at(20, 2));
    const std::vector<std::string> heard = names(listener);
    // The move onto "a" is heard as well, so the count has a lower bound and the checks go from
    // the end: the click first, then the change, with the segment's name as its data.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[heard.size() - 2], "rectbar_click");
    EXPECT_EQ(heard.back(), "rectbar_modified");
    EXPECT_EQ(listener->heard->back().data, sym("a"));
    EXPECT_EQ(value_of(box, "a"), 0);

    // Leaving the bar clears the hover and the caption.
    harness.move(at(20, 60));
    EXPECT_EQ(object_attr_getlong(box, sym("mouseover")), -1);
    EXPECT_TRUE(captions_shown().empty());
}

TEST_F(StyleBoxesWindow, RectbarRefusesStatesOutsideItsColourTable) {
    ASSERT_TRUE(open("rectbar", 100, 12)) << harness.failure();
    qor::test::PostCapture posted;
    send("addrect", {a_sym("a"), a_float(10), a_float(30), a_long(1)});
    const struct {
        const char *what;
        std::vector<atom> args;
        const char *message;
        qlong a, d; // the states after
    } cases[] = {
        {"set beyond the table", {a_sym("a"), a_long(9)}, "set", 1, -99},
        {"set below it", {a_sym("a"), a_long(-1)}, "set", 1, -99},
        {"a new segment keeps its span, state 0", {a_sym("d"), a_float(40), a_float(50), a_long(12)}, "addrect", 1, 0},
        {"an existing one keeps its state", {a_sym("a"), a_float(12), a_float(30), a_long(8)}, "addrect", 1, 0},
    };
    // The rows build on one another in one box: the third makes "d", and the fourth expects it
    // still there with state 0. The captured text is cleared for each row, so that an old message
    // cannot satisfy the check.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        posted.clear();
        std::vector<atom> args = c.args;
        send(c.message, args);
        EXPECT_TRUE(posted.contains("is not between 0 and 7"));
        EXPECT_EQ(value_of(box, "a"), c.a);
        if (c.d != -99)
            EXPECT_EQ(value_of(box, "d"), c.d);
    }
    // -1 in "addrect" keeps the state, without an error.
    posted.clear();
    send("addrect", {a_sym("a"), a_float(10), a_float(30), a_long(-1)});
    EXPECT_FALSE(posted.contains("is not between"));
    EXPECT_EQ(value_of(box, "a"), 1);
    // The 50th segment is not made.
    for (int i = 0; i < 60; i++)
        send("addrect", {a_sym(("s" + std::to_string(i)).c_str()), a_float(0), a_float(1), a_long(1)});
    // Segments "a" and "d" are there already, so "s0" to "s46" bring the count to 2 + 47 = 49, and
    // "s47" would be the 50th. State 1 in the loop tells a segment that was made from a missing
    // one, which answers 0.
    EXPECT_EQ(value_of(box, "s46"), 1);
    EXPECT_EQ(value_of(box, "s47"), 0) << "49 segments at most";
}

// ---- the fill demonstration box ----

const jrgba kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

// Sets a two-point gradient, red at pt1 and blue at pt2, by way of a dictionary passed as an
// object atom. Points are fractions of the box, so 0.05, 0.5 in a 100 by 100 box is the pixel 5,
// 50. The dictionary stays this function's own and is freed after the attribute is set.
void set_fill(object *box, qpt pt1, qpt pt2) {
    t_fillspec spec{};
    spec.gradient = 1;
    spec.points = 1;
    spec.pt1 = pt1;
    spec.pt2 = pt2;
    spec.proportion = 0.5;
    spec.color1 = kRed;
    spec.color2 = kBlue;
    spec.color = kRed;
    dictionary *d = dictionary_new();
    fillspec_setdictionary(&spec, d);
    atom a;
    atom_setobj(&a, d);
    object_attr_setvalueof(box, sym("bgcolor"), 1, &a);
    object_free(d);
}

t_fillspec fill_of(object *box) {
    t_fillspec spec{};
    object_attr_getfillspec(box, sym("bgcolor"), &spec);
    return spec;
}

bool white(juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; }

TEST_F(StyleBoxesWindow, FilldemoDrawsItsHandlesAndADragRewritesTheFill) {
    ASSERT_TRUE(open("filldemo", 100, 100, R"("editmode" : 1,)")) << harness.failure();
    // The inherited default gradient (angle 270): handles at the top and
    // the bottom middle, both inside.
    double angle = -1;
    object_attr_getdouble_array(box, sym("angle"), 1, &angle);
    EXPECT_NEAR(angle, 270, 1e-9);
    juce::Image image = shown();
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(white(pixel(image, 50, 5))) << text(pixel(image, 50, 5));
    EXPECT_TRUE(white(pixel(image, 50, 95))) << text(pixel(image, 50, 95));
    EXPECT_LT(pixel(image, 50, 1).getRed(), 120) << "an inside handle's dark outline";

    set_fill(box, {0.05, 0.5}, {0.95, 0.5});
    object_attr_getdouble_array(box, sym("angle"), 1, &angle);
    EXPECT_NEAR(angle, 0, 1e-9);

    image = shown();
    // Both samples lie at y 20, away from the handles at y 50, and beyond the ends of the line: x
    // 2 is before the first point at 5 and x 97 after the second at 95, where the end colours are
    // expected nearly pure.
    const juce::Colour left = pixel(image, 2, 20), right = pixel(image, 97, 20);
    EXPECT_GT(left.getRed(), 200) << text(left);
    EXPECT_GT(right.getBlue(), 200) << text(right);
    EXPECT_TRUE(white(pixel(image, 5, 50))) << "the first handle";
    EXPECT_TRUE(white(pixel(image, 95, 50))) << "the second handle";
    EXPECT_LT(pixel(image, 95, 46).getRed(), 120) << "an inside handle's dark outline";

    // Dragging the second handle up rewrites the fill as the box's own.
    harness.press(at(95, 50));
    harness.drag(at(95, 30));
    harness.drag(at(95, 10));
    harness.release(at(95, 10));
    std::vector<std::string> heard = names(listener);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), "drag_start");
    EXPECT_EQ(heard[1], "fill_dictionary_changed");
    EXPECT_EQ(heard.back(), "drag_end");
    const t_fillspec after = fill_of(box);
    EXPECT_NEAR(after.pt2.x, 0.95, 1e-9);
    EXPECT_NEAR(after.pt2.y, 0.10, 1e-9);
    EXPECT_EQ(after.points, 1);
    EXPECT_EQ(object_attr_getinherited(box, sym("bgcolor")), 0);
    image = shown();
    EXPECT_TRUE(white(pixel(image, 95, 10))) << "the handle follows";

    // Dragged past the left edge, the first point is outside: its handle
    // stays where the line crosses the edge, outlined in light grey.
    harness.press(at(5, 50));
    // No drag comes in between: the release position itself moves the point, so its x ends at -10
    // / 100 = -0.1.
    harness.release(at(-10, 50));
    const t_fillspec outside = fill_of(box);
    EXPECT_NEAR(outside.pt1.x, -0.1, 1e-9);
    // The line runs from -0.1, 0.5 to 0.95, 0.1, so it is 1.05 wide and rises by 0.4. It meets x =
    // 0 after 0.1 / 1.05 = 0.095 of its length, where y is (0.5 - 0.038) * 100, about 46.2.
    const double t = 0.1 / 1.05, y = (0.5 - 0.4 * t) * 100; // where it crosses x = 0
    image = shown();
    EXPECT_TRUE(white(pixel(image, 1, y))) << text(pixel(image, 1, y));
    EXPECT_GT(pixel(image, 0.5, y - 4).getRed(), 150) << "light outline: " << text(pixel(image, 0.5, y - 4));

    // "points" rewrites the fill; "angle" moves the points only.
    atom pts[4] = {a_float(0), a_float(0), a_float(1), a_float(1)};
    object_attr_setvalueof(box, sym("points"), 4, pts);
    object_attr_getdouble_array(box, sym("angle"), 1, &angle);
    // Angles count anticlockwise while y grows downwards: to the right is 0, top to bottom is 270,
    // and the diagonal from 0, 0 to 1, 1 points down and to the right, hence 315.
    EXPECT_NEAR(angle, 315, 1e-9);
    EXPECT_NEAR(fill_of(box).pt2.x, 1, 1e-9);
    atom zero = a_float(0);
    object_attr_setvalueof(box, sym("angle"), 1, &zero);
    double points[4] = {};
    object_attr_getdouble_array(box, sym("points"), 4, points);
    EXPECT_NEAR(points[0], 0.05, 1e-9);
    EXPECT_NEAR(points[1], 0.5, 1e-9);
    EXPECT_NEAR(points[2], 0.95, 1e-9);
    // The 1 is what setting "points" wrote into the fill; had "angle" rewritten it, this would
    // read 0.95 like points[2].
    EXPECT_NEAR(fill_of(box).pt2.x, 1, 1e-9) << "the fill is not rewritten";

    // Out of edit mode the pointer does nothing.
    atom off = a_long(0);
    object_attr_setvalueof(box, sym("editmode"), 1, &off);
    listener->heard->clear();
    harness.press(at(50, 50));
    harness.release(at(60, 60));
    EXPECT_TRUE(listener->heard->empty());
}

} // namespace
