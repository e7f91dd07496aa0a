// "mgraphics" and its companions by message: creation sizes and the side
// limit, the dispatcher's errors, numbers it will not use, relative
// coordinates both ways, autofill, line caps, images from objects, files
// and named matrices, patterns and paths as answers, and SVG drawings with
// a colour map that follows a new drawing. Pixels are read from the
// object's own surface.
#include "graphics/graphics_entries.h"
#include "patcher/patcher_entries.h"

#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/mgraphics.h"
#include "qor/registry.h"
#include "support/atom_builders.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using qor::test::F;
using qor::test::L;
using qor::test::S;

// The tests drive the drawing objects as a patch would, by sending named messages with atoms, and
// judge the result from answers, posted text and pixels of the object's surface. The fixture
// starts the classes before each test, and objects built through its helpers are collected and
// freed at the end in reverse order. Answers that are lists are freed once read, while answered
// pattern and path objects join the collection. The fake matrix is outside that scheme: its class
// lives on between calls, and its user unregisters and frees each instance. The last test runs
// without the fixture and checks the wider start-up call instead.
atom O(void *o) {
    atom a{};
    atom_setobj(&a, o);
    return a;
}

const char *kRedSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">)"
    R"(<rect x="0" y="0" width="20" height="20" fill="#ff0000"/></svg>)";
// Red in the upper half only, so a pixel at y 15 tells this drawing from the full square.
const char *kRedBar =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">)"
    R"(<rect x="0" y="0" width="20" height="10" fill="#ff0000"/></svg>)";

// A stand-in matrix of the video extension, by name in "plivet": its image
// is a new green surface each time it is asked.
struct FakeMatrix {
    // The header comes first because the same pointer is handed to the object functions as a plain
    // object.
    object header;
    // Counts image requests, so a test can tell that one draw asked exactly once.
    int asked;
};
qorclass *g_matrix = nullptr;

// No pointer to the new surface is kept here, so releasing it falls to whoever asked.
void *matrix_image(FakeMatrix *x) {
    ++x->asked;
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int i = 0; i < 8; ++i)
            jgraphics_image_surface_set_pixel(s, i, y, jrgba{0, 1, 0, 1});
    return s;
}
// Stands behind the other matrix entries, so they exist but yield nothing.
void *matrix_none(FakeMatrix *) { return nullptr; }

FakeMatrix *fake_matrix(const char *name) {
    // The class is built on the first call and reused after that; registering it again for each
    // instance would repeat the work under a new name.
    if (!g_matrix) {
        g_matrix = class_new(qor::test::unique_name("fake", "matrix").c_str(), nullptr, nullptr,
                             sizeof(FakeMatrix), nullptr, 0);
        class_addmethod(g_matrix, qor::test::M(matrix_image), "get_image_surface", ATOM_CANT, 0);
        for (const char *entry : {"lock", "getinfo", "getdata", "setinfo"})
            class_addmethod(g_matrix, qor::test::M(matrix_none), entry, ATOM_CANT, 0);
        class_register(gensym("nobox"), g_matrix);
    }
    auto *x = static_cast<FakeMatrix *>(object_alloc(g_matrix));
    x->asked = 0;
    (void)object_register(gensym("plivet"), gensym(name), x);
    // The instance is not put on the fixture's list. The caller must unregister it and then free
    // it.
    return x;
}

class Mgraphics : public testing::Test {
protected:
    void SetUp() override {
        // This runs before every test and is not undone in TearDown, so both calls have to bear
        // being repeated. They must come before any object is made by class name.
        mgraphics_initclass();
        sketch_image_init();
    }
    void TearDown() override {
        // Later objects may have been made with earlier ones as arguments, as in
        // canvas({O(owner)}), so the newest go first.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            object_free(*it);
    }
    void *keep(void *o) {
        // A refused creation gives null, which is passed on to the test but not stored, so
        // TearDown has no null to free.
        if (o)
            made.push_back(o);
        return o;
    }
    void *make(const char *cls, std::vector<atom> args = {}) {
        return keep(object_new_typed(gensym("nobox"), gensym(cls), qlong(args.size()),
                                     args.data()));
    }
    t_mgraphics *canvas(std::vector<atom> args = {}) {
        return static_cast<t_mgraphics *>(make("mgraphics", std::move(args)));
    }
    atom send(void *x, const char *selector, std::vector<atom> args = {}) {
        // Zeroed first, so a message that writes no answer leaves an empty atom and not stray
        // memory.
        atom rv{};
        object_method_typed(x, gensym(selector), qlong(args.size()), args.data(), &rv);
        return rv;
    }
    // A list answer's numbers; the answer is freed.
    std::vector<double> numbers(atom rv) {
        std::vector<double> out;
        auto *list = static_cast<atomarray *>(atom_getobj(&rv));
        // Without a list the result is empty, so a comparison with expected numbers fails cleanly.
        // Tests that index the result check its size first.
        if (!list)
            return out;
        qlong n = 0;
        atom *av = nullptr;
        atomarray_getatoms(list, &n, &av);
        for (qlong i = 0; i < n; ++i)
            out.push_back(atom_getfloat(av + i));
        object_free(list);
        return out;
    }
    // Null for an object made with an owner, since that one has no surface of its own. Pixel tests
    // therefore need a canvas made from sizes.
    t_jsurface *surface(void *x) {
        return static_cast<t_jsurface *>(object_method(x, gensym("get_surface_private")));
    }
    jrgba pixel(void *x, int px, int py) {
        jrgba c{};
        jgraphics_image_surface_get_pixel(surface(x), px, py, &c);
        return c;
    }
    // Drawings are toolkit components.
    juce::ScopedJuceInitialiser_GUI gui;
    // Emptied of live objects in TearDown, which runs before the members are destroyed, so the
    // toolkit is still up while drawings are freed.
    std::vector<void *> made;
};

bool is(const jrgba &c, double r, double g, double b, double a = 1) {
    // About five steps of an 8-bit channel, enough for rounding in the surface but far too little
    // to mix up the test colours. Blank pixels are checked with alpha 0 given explicitly.
    const double e = 0.02;
    return std::fabs(c.red - r) < e && std::fabs(c.green - g) < e && std::fabs(c.blue - b) < e &&
           std::fabs(c.alpha - a) < e;
}

TEST_F(Mgraphics, CreationSizesFollowTheArgumentsAndRefuseSidesAboveTheLimit) {
    struct Case {
        std::vector<atom> args;
        qlong w, h;
    };
    // No argument gives 64 by 64, sides below 1 are raised to 1, a single number serves for both
    // sides, and 7.9 is cut to 7, not rounded to 8.
    const Case cases[] = {
        {{}, 64, 64}, {{L(0), L(-5)}, 1, 1}, {{L(10)}, 10, 10}, {{L(30), F(7.9)}, 30, 7}};
    for (const Case &c : cases) {
        t_mgraphics *x = canvas(c.args);
        ASSERT_NE(x, nullptr);
        qlong size[2] = {0, 0};
        object_attr_getlong_array(x, gensym("size"), 2, size);
        EXPECT_EQ(size[0], c.w);
        EXPECT_EQ(size[1], c.h);
        t_jsurface *s = surface(x);
        EXPECT_EQ(jgraphics_image_surface_get_width(s), c.w);
        EXPECT_EQ(jgraphics_image_surface_get_height(s), c.h);
    }
    qor::test::PostCapture posts;
    // One side too long is enough to refuse the object, although the other is 2.
    EXPECT_EQ(canvas({L(16385), L(2)}), nullptr);
    EXPECT_TRUE(posts.contains("too large"));
    t_mgraphics *x = canvas({L(4)});
    EXPECT_NE(object_attr_setlong_array(x, gensym("size"), 2,
                                        std::vector<qlong>{2, 20000}.data()),
              QERR_NONE);
    // One post from the refused creation and one from the refused attribute.
    EXPECT_EQ(posts.count("too large"), 2u);
    qlong size[2] = {0, 0};
    object_attr_getlong_array(x, gensym("size"), 2, size);
    // The height would be 20000 had the setter stored the array before checking it; the canvas was
    // made 4 by 4.
    EXPECT_EQ(size[1], 4) << "the refused size leaves the old one";
}

TEST_F(Mgraphics, AnOwnedObjectHasNoContextAndSaysSoWhenAskedToDraw) {
    t_mgraphics *owner = canvas();
    // An object in place of the sizes makes the canvas belong to that object. The owner was made
    // first and so is freed after it.
    t_mgraphics *x = canvas({O(owner)});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(surface(x), nullptr);
    qor::test::PostCapture posts;
    send(x, "move_to", {L(1), L(2)});
    EXPECT_TRUE(posts.contains("mgraphics: no jgraphics context"));
}

TEST_F(Mgraphics, TheDispatcherPostsItsErrorsAndDrawsNothing) {
    t_mgraphics *x = canvas({L(20)});
    qor::test::PostCapture posts;
    // Red source and autofill on: if the short rectangle were drawn after all, the pixel read at
    // the end would show it.
    send(x, "set_source_rgb", {L(1), L(0), L(0)});
    send(x, "autofill", {L(1)});
    // Three numbers where a rectangle takes four.
    send(x, "rectangle", {L(0), L(0), L(10)});
    EXPECT_TRUE(posts.contains("mgraphics: not enough arguments for rectangle"));
    send(x, "line_to", {L(3)});
    EXPECT_TRUE(posts.contains("mgraphics: not enough arguments for line_to"));
    atom one = L(1);
    // The dispatcher is called directly, so it is the dispatcher itself that has to reject the
    // unknown name.
    mgraphics_call_jgraphics_method(x, gensym("wiggle"), 1, &one);
    EXPECT_TRUE(posts.contains("mgraphics: wiggle is an unrecognized method"));
    EXPECT_TRUE(is(pixel(x, 5, 5), 0, 0, 0, 0)) << "nothing drawn";
}

TEST_F(Mgraphics, AutofillFillsRectanglesAtOnceAndOtherwiseOnlyAddsToThePath) {
    t_mgraphics *x = canvas({L(20)});
    send(x, "set_source_rgb", {L(1), L(0), L(0)});
    send(x, "rectangle", {L(0), L(0), L(10), L(10)});
    EXPECT_TRUE(is(pixel(x, 5, 5), 0, 0, 0, 0)) << "autofill off: only the path";
    // The rectangle is on the path although no pixel changed.
    EXPECT_EQ(numbers(send(x, "fill_extents")), (std::vector<double>{0, 0, 10, 10}));
    // Drops the rectangle left from the first half, so the red seen below comes from the one added
    // with autofill on.
    send(x, "new_path");
    send(x, "autofill", {L(1)});
    send(x, "rectangle", {L(0), L(0), L(10), L(10)});
    EXPECT_TRUE(is(pixel(x, 5, 5), 1, 0, 0));
    EXPECT_TRUE(is(pixel(x, 15, 15), 0, 0, 0, 0));
}

TEST_F(Mgraphics, NumbersAtTheEdgesOfTheDoubleRangeReadAsZero) {
    t_mgraphics *x = canvas({L(20)});
    const double inf = std::numeric_limits<double>::infinity();
    // Being finite is not enough: 1e308 and 3e-308 are ordinary doubles, yet they read as zero
    // like the infinities, NaN and the subnormal 1e-310. The y of 5 beside each one must survive,
    // so a bad number spoils just its own place.
    const double values[] = {inf, -inf, std::nan(""), 1e-310, 1e308, 3e-308};
    for (double v : values) {
        send(x, "new_path");
        send(x, "move_to", {F(v), F(5)});
        const std::vector<double> p = numbers(send(x, "get_current_point"));
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0], 0) << v;
        EXPECT_EQ(p[1], 5) << v;
    }
    send(x, "move_to", {F(2.5), F(-7)});
    EXPECT_EQ(numbers(send(x, "get_current_point")), (std::vector<double>{2.5, -7}));
}

TEST_F(Mgraphics, RelativeCoordinatesSpanTheHeightAndComeBackInAnswers) {
    // With a height of 100, one relative unit is 50 pixels on both axes and the origin is the
    // centre, (100, 50). At this width x therefore runs from -2 to 2, and y points up.
    t_mgraphics *x = canvas({L(200), L(100)});
    send(x, "relative_coords", {L(1)});
    send(x, "move_to", {L(0), L(0)});
    // Switching back changes how later numbers are read and answered, not the point already
    // stored, so the same point can be checked in pixels.
    send(x, "relative_coords", {L(0)});
    EXPECT_EQ(numbers(send(x, "get_current_point")), (std::vector<double>{100, 50}));
    send(x, "relative_coords", {L(1)});
    // 100 - 2 * 50 = 0 and 50 - 1 * 50 = 0: the top-left pixel corner.
    send(x, "line_to", {L(-2), L(1)});
    EXPECT_EQ(numbers(send(x, "get_current_point")), (std::vector<double>{-2, 1}));
    send(x, "relative_coords", {L(0)});
    EXPECT_EQ(numbers(send(x, "get_current_point")), (std::vector<double>{0, 0}));

    // Offsets turn y over, translations do not, angles stay.
    send(x, "relative_coords", {L(1)});
    send(x, "new_path");
    send(x, "move_to", {L(0), L(0)});
    send(x, "rel_line_to", {F(0.5), F(0.5)});
    send(x, "relative_coords", {L(0)});
    // Half a unit is 25 pixels: x goes from 100 to 125, and y goes up from 50 to 25.
    EXPECT_EQ(numbers(send(x, "get_current_point")), (std::vector<double>{125, 25}));
    send(x, "relative_coords", {L(1)});
    send(x, "translate", {F(0.5), F(0.5)});
    const std::vector<double> m = numbers(send(x, "get_matrix"));
    ASSERT_EQ(m.size(), 6u);
    EXPECT_DOUBLE_EQ(m[4], 0.5);
    EXPECT_DOUBLE_EQ(m[5], 0.5);
    send(x, "relative_coords", {L(0)});
    // Here y is +25, not -25: the translation is scaled but not turned over.
    EXPECT_EQ(numbers(send(x, "get_matrix")), (std::vector<double>{1, 0, 0, 1, 25, 25}));

    // A circle of relative radius 0.5 at the centre: radius 25 pixels.
    send(x, "identity_matrix");
    send(x, "relative_coords", {L(1)});
    send(x, "new_path");
    send(x, "set_source_rgb", {L(0), L(0), L(1)});
    send(x, "arc", {L(0), L(0), F(0.5), L(0), F(6.2832)});
    send(x, "fill");
    EXPECT_TRUE(is(pixel(x, 100, 50), 0, 0, 1));
    // The right edge lies at 100 + 25 = 125, so x 122 is inside and x 128 outside. An angle scaled
    // like a length would not give a full circle.
    EXPECT_TRUE(is(pixel(x, 122, 50), 0, 0, 1));
    EXPECT_TRUE(is(pixel(x, 128, 50), 0, 0, 0, 0));
}

TEST_F(Mgraphics, LineCapsAndJoinsByNameWithUnknownNamesTheFirst) {
    t_mgraphics *x = canvas({L(8)});
    // The unknown name comes right after "square", so an answer of "butt" shows a fall back to the
    // first cap and not a setting left as it was.
    const std::pair<const char *, const char *> caps[] = {
        {"round", "round"}, {"square", "square"}, {"wobbly", "butt"}, {"butt", "butt"}};
    for (auto [given, seen] : caps) {
        send(x, "set_line_cap", {S(given)});
        atom cap = send(x, "get_line_cap");
        EXPECT_EQ(atom_getsym(&cap), gensym(seen)) << given;
    }
    send(x, "set_line_join", {S("bevel")});
    atom join = send(x, "get_line_join");
    EXPECT_EQ(atom_getsym(&join), gensym("bevel"));
    // Made with an owner and so without a context, yet it still answers with the first cap.
    t_mgraphics *owned = canvas({O(x)});
    atom none = send(owned, "get_line_cap");
    EXPECT_EQ(atom_getsym(&none), gensym("butt"));
}

TEST_F(Mgraphics, ImagesComeFromObjectsAndNamedMatricesAndDrawInPart) {
    auto *red = make("sketch_image", {L(64), L(64)});
    send(red, "clear", {L(1), L(0), L(0), L(1)});
    t_mgraphics *x = canvas({L(64)});
    // The red must cover x 10 to 40 and y 20 to 60. The probes sit just inside two opposite
    // corners, then beyond the right edge at 45 and below the bottom edge at 62.
    send(x, "image_surface_draw", {O(red), L(10), L(20), L(30), L(40)});
    EXPECT_TRUE(is(pixel(x, 11, 21), 1, 0, 0));
    EXPECT_TRUE(is(pixel(x, 38, 58), 1, 0, 0));
    EXPECT_TRUE(is(pixel(x, 5, 5), 0, 0, 0, 0));
    EXPECT_TRUE(is(pixel(x, 45, 30), 0, 0, 0, 0));
    EXPECT_TRUE(is(pixel(x, 20, 62), 0, 0, 0, 0));

    FakeMatrix *m = fake_matrix("mgraphics_test_matrix");
    send(x, "image_surface_draw_fast", {S("wug_matrix"), S("mgraphics_test_matrix")});
    // The fake makes a new surface per request, so a second request within one draw would be
    // counted here.
    EXPECT_EQ(m->asked, 1);
    EXPECT_TRUE(is(pixel(x, 3, 3), 0, 1, 0));
    // The fake's image is 8 by 8, so (9, 9) lies just past it.
    EXPECT_TRUE(is(pixel(x, 9, 9), 0, 0, 0, 0));
    // The name has to go before the object does, or "plivet" would still lead to freed memory.
    object_unregister(m);
    object_free(m);

    qor::test::PostCapture posts;
    // A name that is no file is reported with the name in the post.
    send(x, "image_surface_draw", {S("no_such_picture.png")});
    EXPECT_TRUE(posts.contains("no_such_picture.png"));
}

TEST_F(Mgraphics, PatternsAndPathsAreAnsweredAsObjectsTheCallerFrees) {
    t_mgraphics *x = canvas({L(20)});
    // Two numbers stand for red 0 and green 1. The fill below comes out opaque green, so the
    // missing blue counts as 0 and the missing alpha as 1.
    atom rv = send(x, "pattern_create_rgba", {L(0), L(1)});
    void *pattern = keep(atom_getobj(&rv));
    ASSERT_NE(pattern, nullptr);
    atom type = send(pattern, "get_type");
    EXPECT_EQ(atom_getsym(&type), gensym("solid"));
    send(x, "set_source", {O(pattern)});
    send(x, "rectangle", {L(0), L(0), L(10), L(10)});
    atom copy = send(x, "copy_path");
    void *path = keep(atom_getobj(&copy));
    ASSERT_NE(path, nullptr);
    // Empties the canvas's own path, so the fill can come from nothing but the appended copy.
    send(x, "new_path");
    send(x, "append_path", {O(path)});
    send(x, "fill");
    EXPECT_TRUE(is(pixel(x, 5, 5), 0, 1, 0)) << "the copied path filled with the pattern";

    // Three of the four coordinates; unlike a short rectangle message, this still makes a pattern.
    atom lin = send(x, "pattern_create_linear", {L(0), L(0), L(10)});
    void *linear = keep(atom_getobj(&lin));
    atom kind = send(linear, "get_type");
    EXPECT_EQ(atom_getsym(&kind), gensym("linear"));
    send(linear, "set_extend", {S("reflect")});
    atom ext = send(linear, "get_extend");
    EXPECT_EQ(atom_getsym(&ext), gensym("reflect"));
    // Sent while "reflect" is set, so the answer "none" proves that an unknown name resets the
    // mode.
    send(linear, "set_extend", {S("sideways")});
    ext = send(linear, "get_extend");
    EXPECT_EQ(atom_getsym(&ext), gensym("none"));
    // One number moves x by 3 and leaves y at 0, as the last two entries of the matrix show.
    send(linear, "translate", {L(3)});
    EXPECT_EQ(numbers(send(linear, "get_matrix")), (std::vector<double>{1, 0, 0, 1, 3, 0}));
}

TEST_F(Mgraphics, SvgDrawingsKeepTheirColourMapAcrossANewDrawing) {
    auto *svg = make("mgraphics_svg");
    qor::test::PostCapture posts;
    // Four numbers for the colour to replace and four for the new one, here opaque red to opaque
    // blue. Before a drawing is loaded, this posts an error.
    send(svg, "mapcolor", {L(1), L(0), L(0), L(1), L(0), L(0), L(1), L(1)});
    EXPECT_TRUE(posts.contains("mapcolor needs a drawing"));
    atom done = send(svg, "setsvg", {S(kRedSquare)});
    EXPECT_EQ(atom_getlong(&done), 1);
    EXPECT_EQ(object_attr_getlong(svg, gensym("loaded")), 1);
    float size[2] = {0, 0};
    object_attr_getfloat_array(svg, gensym("size"), 2, size);
    EXPECT_EQ(size[0], 20);

    send(svg, "mapcolor", {L(1), L(0), L(0), L(1), L(0), L(0), L(1), L(1)});
    t_mgraphics *x = canvas({L(40)});
    send(x, "svg_render", {O(svg)});
    EXPECT_TRUE(is(pixel(x, 5, 5), 0, 0, 1)) << "recoloured";

    // A new drawing: the map now works on it, not on the one freed.
    send(svg, "setsvg", {S(kRedBar)});
    send(x, "clear_surface");
    send(x, "svg_render", {O(svg)});
    EXPECT_TRUE(is(pixel(x, 5, 5), 0, 0, 1));
    EXPECT_TRUE(is(pixel(x, 5, 15), 0, 0, 0, 0));

    send(svg, "mapreset");
    send(x, "clear_surface");
    // The 20 by 10 bar keeps its proportions and becomes 40 by 20, centred in the 40 by 40
    // rectangle from y 10 to 30. That is why y 15 is red and y 5 is blank.
    send(x, "svg_render", {O(svg), L(0), L(0), L(40), L(40)});
    EXPECT_TRUE(is(pixel(x, 5, 15), 1, 0, 0)) << "no map: red, the bar fitted to the rect";
    EXPECT_TRUE(is(pixel(x, 5, 5), 0, 0, 0, 0));

    send(x, "clear_surface");
    send(x, "svg_render", {S(kRedSquare)});
    EXPECT_TRUE(is(pixel(x, 5, 5), 1, 0, 0)) << "text drawn through a temporary object";

    done = send(svg, "setsvg", {S("no_such_drawing.svg")});
    EXPECT_EQ(atom_getlong(&done), 0);
    EXPECT_TRUE(posts.contains("could not locate svg file: no_such_drawing.svg"));
    // A failed load also gives up the drawing held before, so "loaded" drops to 0 and does not go
    // on describing the old bar.
    EXPECT_EQ(object_attr_getlong(svg, gensym("loaded")), 0);
    // This text is reported as bad XML, not as a file that could not be found, so the two failures
    // stay apart.
    send(svg, "setsvg", {S("<svg broken")});
    EXPECT_TRUE(posts.contains("could not create svg object from XML string"));
}

TEST_F(Mgraphics, TheMethodsTakingAnyAtomCarryTheMark) {
    // The first pair is spelled out so that the list's element type can be deduced; the second
    // then converts to it.
    for (auto [cls, sel] : {std::pair{"mgraphics", "svg_render"}, {"mgraphics_svg", "setsvg"}}) {
        qorclass *c = class_findbyname(gensym("nobox"), gensym(cls));
        ASSERT_NE(c, nullptr);
        // The mark is read from the method's own object, not from an instance, so no canvas or
        // drawing is needed.
        method_object *m = class_getmethod_object(c, gensym(sel));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(object_attr_getlong(m, gensym("atomex")), 1) << sel;
    }
}

} // namespace

namespace {

// A plain TEST, so the fixture's start-up calls do not run for it. Run by itself, it finds the
// classes through jpatcher_api_init alone.
TEST(DrawingClassesStartUp, ThePatcherInterfaceStartUpMakesThem) {
    jpatcher_api_init();
    for (const char *name : {"qd", "mgraphics", "mgraphics_pattern", "mgraphics_path",
                             "mgraphics_svg"})
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(name)), nullptr) << name;
    // The tester is looked up under "box", while the drawing classes above are under "nobox"; a
    // lookup needs the right one of the two.
    EXPECT_NE(class_findbyname(gensym("box"), gensym("jgraphics_tester")), nullptr);
}

} // namespace
