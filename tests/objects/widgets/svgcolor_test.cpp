// The SVG button: colour pairs kept per table (a repeated source replaces
// its pair, a ninth is dropped), the four colour attributes writing their
// table's first target, clearing, the table a paint applies for each
// pointer and on state, the recoloured drawing painted per state from a
// drawing of known colours, the pulse's alphas, the notifications the
// mouse gives the box's clients, and the named dictionary held as drag
// data and given back with the box.
#include "objects/widgets/svg_button_component.h"
#include "objects/widgets/svgcolor_record.h"
#include "objects/widgets/widget_fixture.h"
#include "files/paths/path_internal.h"
#include "support/mouse_events.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/attr.h"
#include "qor/dictobj.h"
#include "qor/fileformat.h"
#include "qor/jgraphics.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <initializer_list>

namespace qor::test::widgets {
namespace {

using namespace qor::svgcolor;

// A red square on a blue ground: the colours the tables map.
const char *const kIcon = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" "
                          "viewBox=\"0 0 20 20\"><path d=\"M0 0h20v20H0z\" fill=\"#0000ff\"/>"
                          "<path d=\"M5 5h10v10H5z\" fill=\"#ff0000\"/></svg>";

// Each test makes its button with button(), drives it through send() and reads the colour tables
// back through count(). The default path points at the temporary folder while a test runs, so the
// bare file name square.svg is found there, and TearDown puts the path back.
class SvgColor : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        dir.put("square.svg", kIcon);
        ASSERT_EQ(path_frompathname(dir.dir.c_str(), &path, nullptr), 0);
        // The suffix is registered only when nobody in the process has done so, because SetUp runs
        // again for every test.
        if (!fileformat_suffixtotype(gensym(".svg")))
            fileformat_add(gensym(".svg"), gensym("svg "), 0, gensym("SVG"), gensym(""));
        // Read before the next line overwrites it; TearDown chooses between restoring and clearing
        // by this value.
        previous = path_getdefault();
        path_setdefault(path, 0);
    }
    void TearDown() override {
        // The base goes first: it frees the listeners and the patcher while the graphics that
        // jgraphics_shutdown takes down are still there.
        WidgetTest::TearDown();
        jgraphics_shutdown();
        // Only a negative id is restored. Zero, which is also what the field holds when SetUp
        // stopped early, clears the default instead.
        if (previous < 0)
            path_restoredefault(previous);
        else
            qor::path_cleardefault();
    }
    // Sends the message with as many float atoms as the list has, so a short list reaches the box
    // as too few arguments. The array holds eight, the most a caller may pass.
    static void send(object *b, const char *message, std::initializer_list<double> v) {
        atom a[8];
        int n = 0;
        for (double d : v)
            atom_setfloat(a + n++, d);
        object_method_typed(b, gensym(message), n, a, nullptr);
    }
    // Returns the number of pairs in a table, or -1 when the box leaves n untouched, which tells a
    // refused table index from an empty table's 0. Buffers passed in need room for kPairs colours;
    // without them the answer lands in scratch arrays.
    static qlong count(object *b, qlong table, jrgba *from = nullptr, jrgba *to = nullptr) {
        qlong n = -1;
        jrgba f[kPairs], t[kPairs];
        object_method(b, gensym("getremap"), table, &n, from ? from : f, to ? to : t);
        return n;
    }
    // The extra text is appended to the creation attributes, so it must itself be written as
    // attributes, such as "@togglemode 1".
    object *button(const char *more = "") {
        return make(std::string("@qorclass svgcolor @filename square.svg @patching_rect 0 0 20 20 ") + more);
    }
    TempFolder dir{"qor_svgbutton"};
    int16_t path = 0, previous = 0;
};

TEST_F(SvgColor, PairsAreReplacedBySourceAndANinthSourceIsDropped) {
    object *b = button();
    ASSERT_NE(b, nullptr);
    // Eight sources with reds from 0.0 to 0.7, all sent to black, fill the table.
    for (int i = 0; i < 8; i++)
        send(b, "remap_on", {i / 10.0, 0, 0, 1, 0, 0, 0, 1});
    send(b, "remap_on", {0.9, 0, 0, 1, 1, 1, 1, 1}); // a ninth source
    send(b, "remap_on", {0.3, 0, 0, 1, 0, 1, 0, 1}); // a repeated one
    jrgba from[kPairs], to[kPairs];
    ASSERT_EQ(count(b, kOn, from, to), 8);
    // The sources still stand in the order they were sent: 0.9 is not among them, and 0.3 kept
    // slot 3 when its target was replaced.
    for (int i = 0; i < 8; i++)
        EXPECT_NEAR(from[i].red, i / 10.0, 1e-9);
    EXPECT_EQ(to[3].green, 1);
    EXPECT_EQ(count(b, kOff), 0) << "tables stay apart";
    EXPECT_EQ(count(b, 5), -1) << "no answer outside 0 to 4";
    EXPECT_EQ(count(b, -1), -1);

    // Under eight numbers: the message's name in the error, nothing kept.
    PostCapture posts;
    // Seven numbers, one short of a source and a target of four each.
    send(b, "remap_off", {0, 0, 0, 1, 1, 1, 1});
    EXPECT_EQ(count(b, kOff), 0);
    const auto lines = posts.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "remap_off requires 8 arguments");
    EXPECT_EQ(lines.back().owner, b);
}

// Each attribute is paired with its message and table index, and the loop takes it from an empty
// table to one with two pairs. The box is shared by all the cases, so this also relies on no case
// writing to another's table.
TEST_F(SvgColor, TheColourAttributesWriteTheFirstTargetOfTheirTable) {
    object *b = button();
    ASSERT_NE(b, nullptr);
    const struct {
        const char *attr;
        int table;
        const char *message;
    } cases[] = {{"off_remap", kOff, "remap_off"},
                 {"mouseover_remap", kMouseOver, "remap_mouseover"},
                 {"mousedown_remap", kMouseDown, "remap_mousedown"},
                 {"on_remap", kOn, "remap_on"}};
    atom v[4];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attr);
        // An empty table: the source is the slot's colour, (0, 0, 0, 0).
        for (int i = 0; i < 4; i++)
            atom_setfloat(v + i, 0.5);
        object_attr_setvalueof(b, gensym(c.attr), 4, v);
        jrgba from[kPairs], to[kPairs];
        ASSERT_EQ(count(b, c.table, from, to), 1);
        EXPECT_EQ(from[0].alpha, 0);
        EXPECT_EQ(to[0].red, 0.5);
        // With pairs, the first target changes and nothing is added.
        send(b, c.message, {0, 0, 0, 1, 1, 1, 1, 1});
        // The message's source is (0, 0, 0, 1) and the slot's is (0, 0, 0, 0). They differ in
        // alpha, so a second pair is added and the first is not replaced.
        ASSERT_EQ(count(b, c.table), 2);
        // Only red changes, making the colour (0.25, 0.5, 0.5, 0.5). The next case sets all four
        // back to 0.5.
        atom_setfloat(v, 0.25);
        object_attr_setvalueof(b, gensym(c.attr), 4, v);
        EXPECT_EQ(count(b, c.table, from, to), 2);
        EXPECT_EQ(to[0].red, 0.25);
        // Read back, the attribute is always empty.
        qlong n = 0;
        atom *got = nullptr;
        object_attr_getvalueof(b, gensym(c.attr), &n, &got);
        ASSERT_EQ(n, 4);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(atom_getfloat(got + i), 0);
        // The getter was given no buffer, so the atoms it handed back are the test's to free.
        sysmem_freeptr(got);
    }
    // A cleared table keeps its slot colour for the next attribute write.
    send(b, "remap_off", {0.1, 0.2, 0.3, 1, 1, 1, 1, 1});
    atom name;
    atom_setsym(&name, gensym("remap_off"));
    // Given a message's name, clear empties that message's table only.
    object_method_typed(b, gensym("clear"), 1, &name, nullptr);
    EXPECT_EQ(count(b, kOff), 0);
    EXPECT_GT(count(b, kOn), 0) << "one table cleared";
    // v still holds the last case's colour; what matters here is which source ends up beside it.
    object_attr_setvalueof(b, gensym("off_remap"), 4, v);
    jrgba from[kPairs], to[kPairs];
    // Called only to fill the two arrays. The 0.1, 0.2, 0.3 source sent just before the clear went
    // to a later slot and does not show up in the first.
    count(b, kOff, from, to);
    EXPECT_EQ(from[0].alpha, 0) << "the first slot's source, the first pair written";
    atom_setsym(&name, gensym("remap_elsewhere"));
    object_method_typed(b, gensym("clear"), 1, &name, nullptr);
    EXPECT_GT(count(b, kOn), 0) << "an unknown name clears nothing";
    // Without an argument every table goes, the global one included.
    object_method_typed(b, gensym("clear"), 0, nullptr, nullptr);
    for (int t = 0; t < kTables; t++)
        EXPECT_EQ(count(b, t), 0);
}

// The choice depends on nothing but its arguments, so no box or fixture is needed. A press counts
// only while the pointer is over the button: it tries the pressed table, then the pointer's, then
// on if the state is on, and ends at off, which is returned even with no pairs.
TEST(SvgColorChoice, EachStateFallsThroughWhileItsTableIsEmpty) {
    const struct {
        bool down, over, on;
        // Of these indices 1 is the pointer's table, 2 the pressed one and 3 the on one. Leaving 2
        // out, for example, sends a press over the button to the pointer's pairs.
        std::initializer_list<int> filled; // tables with pairs
        int chosen;
    } cases[] = {
        {false, false, false, {1, 2, 3, 4}, kOff},
        {false, false, true, {1, 2, 3, 4}, kOn},
        {false, true, false, {1, 2, 3, 4}, kMouseOver},
        {false, true, true, {1, 2, 3, 4}, kMouseOver},
        {true, true, false, {1, 2, 3, 4}, kMouseDown},
        {true, false, true, {1, 2, 3, 4}, kOn}, // dragged outside while on
        {true, true, false, {1, 3, 4}, kMouseOver}, // no pressed pairs: the pointer's
        {true, false, false, {1, 3, 4}, kOff},
        {true, false, true, {1, 3, 4}, kOn}, // pressed and dragged outside while on
        {false, true, true, {3, 4}, kOn},
        {false, true, false, {3, 4}, kOff},
        {false, false, true, {4}, kOff},
        {false, false, false, {}, kOff},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.down << c.over << c.on << " " << c.chosen);
        // Only empty or not matters to the choice, so a count of one stands for any filled table.
        qlong counts[kTables] = {};
        for (int t : c.filled)
            counts[t] = 1;
        EXPECT_EQ(choose_table(c.down, c.over, c.on, counts), c.chosen);
    }
}

TEST_F(SvgColor, TheDrawingIsPaintedInTheColoursOfItsState) {
    object *b = button();
    ASSERT_NE(b, nullptr);
    auto *x = reinterpret_cast<t_svgcolor *>(b);
    SvgButtonComponent c(x, nullptr, gensym("square.svg"));
    x->component = &c; // as a view's: told of every table change
    c.setSize(40, 20); // kept square: the drawing fills (0, 0, 20, 20), centred there
    // Renders the whole component into an image without a window, in whatever state the steps
    // before have left it.
    auto shot = [&] { return c.createComponentSnapshot(c.getLocalBounds()); };
    juce::Image plain = shot();
    EXPECT_TRUE(near(at(plain, 10, 10), juce::Colours::red, 2));
    // The pixel (2, 2) lies on the ground and (10, 10) in the square, which spans 5 to 15. With no
    // pairs sent yet, both show the file's own colours.
    EXPECT_TRUE(near(at(plain, 2, 2), juce::Colours::blue, 2));
    EXPECT_EQ(at(plain, 30, 10).getAlpha(), 0);

    send(b, "remap_global", {0, 0, 1, 1, 1, 1, 1, 1}); // the ground white always
    // The four state tables map the same red to four different targets, so the square's colour
    // alone tells which table was applied. The global pair must hold beside each of them, which
    // the ground pixel checks.
    send(b, "remap_off", {1, 0, 0, 1, 0, 0, 0, 1});
    send(b, "remap_mouseover", {1, 0, 0, 1, 0, 1, 0, 1});
    send(b, "remap_mousedown", {1, 0, 0, 1, 1, 1, 0, 1});
    send(b, "remap_on", {1, 0, 0, 1, 0, 1, 1, 1});
    const juce::Point<float> mid(10, 10);
    // The steps are one sequence, each starting from the state the last one left. After "up" the
    // pointer is still over the button, so its colour is lime again, and "on" shows cyan only
    // because "out" came before it.
    struct Step {
        const char *what;
        std::function<void()> act;
        juce::Colour square;
    } steps[] = {
        {"off", [] {}, juce::Colours::black},
        {"over", [&] { c.mouseEnter(pointer_at(c, mid.x, mid.y)); }, juce::Colours::lime},
        {"down", [&] { c.mouseDown(pointer_at(c, mid.x, mid.y)); }, juce::Colours::yellow},
        {"up", [&] { c.mouseUp(pointer_at(c, mid.x, mid.y)); }, juce::Colours::lime},
        {"out", [&] { c.mouseExit(pointer_at(c, 50, 50)); }, juce::Colours::black},
        {"on", [&] { object_method(b, gensym("int"), 1); c.setState(1); }, juce::Colours::cyan},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        const juce::Image image = shot();
        EXPECT_TRUE(near(at(image, 10, 10), s.square, 2)) << at(image, 10, 10).toDisplayString(true);
        EXPECT_TRUE(near(at(image, 2, 2), juce::Colours::white, 2));
    }
    // The component is a local that dies at the end of this test, while the box lives until
    // TearDown, so the box must not keep its address.
    x->component = nullptr;

    // Border and free size: (4, 4, 32, 12) fitted, the drawing 12 wide.
    c.setKeepAspect(false);
    // The component is still 40 by 20 and still on. The drawing shrinks from 20 to 12, a factor of
    // 0.6, so the square covers 17 to 23 across and 7 to 13 down, and (15, 5) falls on the ground.
    x->bordersize = 4;
    const juce::Image framed = shot();
    EXPECT_EQ(at(framed, 2, 10).getAlpha(), 0);
    EXPECT_TRUE(near(at(framed, 20, 10), juce::Colours::cyan, 2));
    EXPECT_TRUE(near(at(framed, 15, 5), juce::Colours::white, 2));
    EXPECT_EQ(at(framed, 12, 10).getAlpha(), 0) << "centred: 14 to 26";
}

// The ticks are called by hand, so the alphas depend on the number of calls and not on elapsed
// time.
TEST_F(SvgColor, ThePulseSwingsBetweenHalfAndFullOpacity) {
    object *b = button();
    ASSERT_NE(b, nullptr);
    SvgButtonComponent c(reinterpret_cast<t_svgcolor *>(b), nullptr, gensym("square.svg"));
    c.setSize(20, 20);
    c.setPulsating(true);
    std::vector<float> alphas;
    for (int i = 0; i < 22; i++) {
        c.timerCallback();
        alphas.push_back(c.getAlpha());
    }
    // Down by 0.05 to 0.5 in ten ticks, back up to 1 in ten more.
    EXPECT_NEAR(alphas[0], 0.95f, 1e-4);
    // Ten steps of 0.05 take 1 down to 0.5, where the direction turns: the next tick gives 0.55.
    EXPECT_NEAR(alphas[9], 0.5f, 1e-4);
    EXPECT_NEAR(alphas[10], 0.55f, 1e-4);
    EXPECT_NEAR(alphas[19], 1.0f, 1e-4);
    EXPECT_NEAR(alphas[20], 0.95f, 1e-4);
    // The 22nd tick above left 0.9, and eight more take off 0.4, which puts the snapshot at the
    // bottom of the swing.
    const juce::Image half = [&] {
        for (int i = 0; i < 8; i++) // 0.9 down to 0.5
            c.timerCallback();
        return c.createComponentSnapshot(c.getLocalBounds());
    }();
    // Half of 255 is 127.5; the tolerance covers the rounding in painting.
    EXPECT_NEAR(at(half, 10, 10).getAlpha(), 128, 3);
    // Stopped at half opacity, the button must not stay faded: full alpha comes back and the timer
    // ends.
    c.setPulsating(false);
    EXPECT_EQ(c.getAlpha(), 1.0f);
    EXPECT_FALSE(c.isTimerRunning());
}

// The component is made by hand here, so it is given its toggle mode directly as well as the box
// getting the attribute.
TEST_F(SvgColor, ClientsHearTheMouseAndAToggleLeavesTheValue) {
    object *b = button("@togglemode 1");
    ASSERT_NE(b, nullptr);
    auto *heard = listen(b);
    SvgButtonComponent c(reinterpret_cast<t_svgcolor *>(b), nullptr, gensym("square.svg"));
    c.setToggle(true);
    c.setSize(20, 20);
    const juce::Point<float> mid(10, 10);
    c.mouseEnter(pointer_at(c, mid.x, mid.y));
    c.mouseDown(pointer_at(c, mid.x, mid.y));
    c.mouseUp(pointer_at(c, mid.x, mid.y));
    EXPECT_EQ(c.getState(), 1);
    c.mouseDown(pointer_at(c, mid.x, mid.y));
    // The press was at (10, 10) and the release is at (15, 15), still inside. The state flips back
    // to 0 all the same; only the notification is left out.
    c.mouseUp(pointer_at(c, 15, 15, {}, 1, mid)); // after a drag: no "mouseup"
    c.mouseExit(pointer_at(c, 50, 50));
    EXPECT_EQ(c.getState(), 0);
    EXPECT_EQ(reinterpret_cast<t_svgcolor *>(b)->value, 0) << "the toggle leaves the value";
    // Six mouse events give five names, the second release being the silent one.
    EXPECT_EQ(*heard, (std::vector<std::string>{"mouseenter", "mousedown", "mouseup", "mousedown", "mouseleave"}));
}

TEST_F(SvgColor, ANamedDictionaryIsHeldAsDragDataAndGivenBackWithTheBox) {
    object *b = button();
    ASSERT_NE(b, nullptr);
    PostCapture posts;
    // A name with no dictionary behind it is reported, and the drag role stays at its default.
    object_method(b, gensym("dictionary"), gensym("svgcolor_test_nothing"));
    ASSERT_FALSE(posts.lines().empty());
    EXPECT_EQ(posts.lines().back().text, "no dictionary named svgcolor_test_nothing");
    EXPECT_EQ(object_attr_getsym(b, gensym("dragrole")), gensym("object"));

    symbol *name = gensym("svgcolor_test_dict");
    // The name is passed by address, so everything below uses what the variable holds after this
    // call.
    dictionary *d = dictobj_register(dictionary_new(), &name);
    ASSERT_NE(d, nullptr);
    // What one more holder does to the count: retained and given back.
    auto holders = [d] {
        // The extra reference taken first keeps the release from freeing the dictionary, so this
        // can be called at any point while somebody holds it.
        object_retain(d);
        return object_release_canfree(d);
    };
    // Measured before the box holds the dictionary, to compare with after it is freed.
    const qlong alone = holders();
    object_method(b, gensym("dictionary"), name);
    EXPECT_EQ(object_attr_getsym(b, gensym("dataname")), name);
    EXPECT_EQ(object_attr_getsym(b, gensym("dragrole")), gensym("patcherdictionary"));
    symbol *answered = nullptr;
    object_method(b, gensym("getname"), &answered);
    EXPECT_EQ(answered, name);
    // Freed here and not left to TearDown, so that the count can be read while the test still has
    // its own reference.
    object_free(b);
    EXPECT_EQ(holders(), alone) << "the box gave its reference back";
    dictobj_unregister(d);
    dictobj_release(d);
}

} // namespace
} // namespace qor::test::widgets
