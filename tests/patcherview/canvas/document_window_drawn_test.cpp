// A whole document drawn in its real window: three object boxes with
// their fills, bands, frames, tabs and texts, a straight line, a line with
// corners and a disabled line, all where the document's numbers put them
// at zoom 1 and 2; then edits through the patcher's controller (move,
// recolour, hide, free, undo) and typing into a box through the window's
// keys. Every expected place and colour comes from the fixture's numbers
// and the edits' numbers. Like every window test it lives with the
// canvas's, which run before anything else in the process speaks to a
// display.
#include "support/test_theme.h"
#include "support/test_paths.h"
#include "support/document_window_harness.h"

#include "boxes/base/box_record.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/text/textfield_component.h"
#include "patcherview/text/textfield_text_editor.h"
#include "styles/colors/jcolor.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/patchline.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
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

// ---- the fixture's numbers ----

struct Box {
    const char *id;
    double x, y, w, h;
    juce::Colour fill;
};
constexpr int kBoxes = 3;
const Box kBox[kBoxes] = {
    {"obj-1", 20, 10, 80, 22, rgb(0.9, 0.8, 0.2)},
    {"obj-2", 20, 100, 80, 22, rgb(0.3, 0.7, 0.9)},
    {"obj-3", 115, 100, 80, 22, rgb(0.8, 0.4, 0.7)},
};
// Every box's "color": the bands an object box draws above and below its
// text, as high as its text margins (4 units each side).
const juce::Colour kBand = rgb(0.2, 0.2, 0.6);
constexpr double kMargin = 4;
const juce::Colour kBackground = rgb(0.95, 0.95, 0.95);
// The lines' colours, in the document's order: outlet 0 of obj-1 straight
// down to obj-2; outlet 1 of obj-1 round two corners at height 60 to
// obj-3 (its corners straightened above and below its ends); outlet 0 of
// obj-1 to obj-3, disabled.
const juce::Colour kStraight = rgb(0.9, 0.1, 0.1);
const juce::Colour kCornered = rgb(0.1, 0.6, 0.1);
const juce::Colour kDisabled = rgb(0.1, 0.1, 0.9);
constexpr double kCornerY = 60;

// The look this test gives the patcher: a square frame two units wide in
// a loud colour, every tab in another, the selection outline in a third.
constexpr double kFrame = 2;
const juce::Colour kFrameColour = rgb(0.9, 0.1, 0.5);
const juce::Colour kTab = rgb(0.1, 0.9, 0.2);
const juce::Colour kSelection = rgb(0.0, 0.0, 1.0);

bool near(juce::Colour a, juce::Colour b, int tolerance = 2) {
    return qor::test::near_rgb(a, b, tolerance);
}

std::string describe(juce::Colour c) { return c.toDisplayString(false).toStdString(); }

jrgba to_jrgba(juce::Colour c) {
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), 1.0};
}

class DocumentWindowDrawn : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("drawn_document.qorpat"))) << harness.failure();
        auto *p = reinterpret_cast<jpatcher *>(harness.patcher());
        p->bordersize = kFrame;
        p->cornersize = 0;
        const jrgba frame = to_jrgba(kFrameColour);
        const double border[4] = {frame.red, frame.green, frame.blue, 1};
        std::copy(border, border + 4, p->bordercolor);
        jcolor_initclass();
        const jrgba tab = to_jrgba(kTab), selection = to_jrgba(kSelection);
        for (const char *name : {"patcher_io_unconnected", "patcher_hot_inlet", "patcher_cool_inlet",
                                 "patcher_outlet"})
            jcolor_new(gensym(name), &tab, &tab, 0, nullptr, nullptr);
        jcolor_new(gensym("patcher_box_selection"), &selection, &selection, 0, nullptr, nullptr);
        for (const Box &b : kBox) {
            object *box = find(b.id);
            ASSERT_NE(box, nullptr) << b.id;
            reinterpret_cast<jbox *>(box)->b_drawsbox = 1;
            BoxComponent *c = harness.canvas()->boxComponentFromBox(box);
            ASSERT_NE(c, nullptr) << "the canvas made " << b.id << "'s component";
            c->invalidateFrame();
            c->repaint();
        }
        lines = all_lines();
        ASSERT_EQ(lines.size(), 3u);
    }

    object *find(const char *id) const { return jpatcher_getboxfromid(harness.patcher(), gensym(id)); }
    object *controller() const { return jpatcher_get_controller(harness.patcher()); }

    // The document's lines, in its order.
    std::vector<object *> all_lines() const {
        std::vector<object *> out;
        for (object *l = jpatcher_get_firstline(harness.patcher()); l; l = jpatchline_get_nextline(l))
            out.push_back(l);
        return out;
    }

    // Shows the canvas at a zoom with its origin at the window's corner and
    // answers what the server then holds.
    juce::Image show(double z) {
        EXPECT_EQ(patcherview_set_zoomfactor(harness.view(), z), QERR_NONE);
        harness.canvas()->getViewport()->setViewPosition(0, 0, 0);
        harness.canvas()->repaint();
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        zoom = z;
        shown = harness.pixels();
        EXPECT_TRUE(shown.isValid());
        return shown;
    }
    juce::Image show() { return show(zoom); }

    // The pixel over a canvas point.
    juce::Colour at(double x, double y) const {
        return shown.getPixelAt(int(std::floor(zoom * x)), int(std::floor(zoom * y)));
    }
    // Whether a colour lies on a pixel within `reach` (one by default) of
    // the point's, which allows for how a thin stroke falls between pixels.
    bool around(double x, double y, juce::Colour c, int tolerance, int reach = 1) const {
        const int px = int(std::floor(zoom * x)), py = int(std::floor(zoom * y));
        for (int dy = -reach; dy <= reach; dy++)
            for (int dx = -reach; dx <= reach; dx++)
                if (near(shown.getPixelAt(px + dx, py + dy), c, tolerance))
                    return true;
        return false;
    }

    // Where the box's frame, fill, bands, text and outline lie, relative to
    // its rectangle (x, y, w, h).
    void expect_box(double x, double y, double w, double h, juce::Colour fill, const char *label) {
        const std::string where = std::string(label) + " at zoom " + std::to_string(zoom);
        const double mid = h / 2;
        const struct {
            double bx, by;
            juce::Colour colour;
            const char *what;
        } inside[] = {
            {kFrame / 2, mid, kFrameColour, "left frame"},
            {w - kFrame / 2, mid, kFrameColour, "right frame"},
            {w / 2, kFrame / 2, kFrameColour, "top frame"},
            {kFrame + 0.5, mid, fill, "fill beside the text"},
            {w - kFrame - 0.5, mid, fill, "fill at the right"},
            {w - 10, kFrame + 1, kBand, "band above the text"},
            {w - 10, h - kFrame - 1, kBand, "band below the text"},
        };
        for (const auto &k : inside)
            EXPECT_TRUE(near(at(x + k.bx, y + k.by), k.colour))
                << where << ": " << k.what << " is " << describe(at(x + k.bx, y + k.by));
        // Unselected, nothing of the selection outline just outside.
        for (double bx : {-1.0, w + 0.5})
            EXPECT_FALSE(near(at(x + bx, y + mid), kSelection, 40)) << where << ": outline";
        EXPECT_FALSE(near(at(x - 3, y + mid), kFrameColour, 40)) << where << ": frame outside";
    }

    // Some pixel of the text area differs from the fill: the text is drawn.
    // The rows between the frame and the band carry none of it.
    void expect_text(double x, double y, double w, double h, juce::Colour fill, const char *label) {
        int inked = 0;
        for (double by = kMargin + 0.5; by < h - kMargin; by += 1 / zoom)
            for (double bx = kMargin + 0.5; bx < w - kMargin; bx += 1 / zoom)
                inked += !near(at(x + bx, y + by), fill, 24);
        EXPECT_GT(inked, 0) << label << ": no text at zoom " << zoom;
        for (double by = kMargin + 0.5; by < h - kMargin; by += 1 / zoom)
            EXPECT_TRUE(near(at(x + kFrame + 0.5, y + by), fill))
                << label << ": ink left of the text area at row " << by << ", zoom " << zoom;
    }

    // A tab no line covers: an inlet's mark lies low in its square, an
    // outlet's high; between two outlets the frame runs on.
    void expect_tab(object *box, qlong index, bool outlet, const char *label) {
        const std::string where = std::string(label) + (outlet ? " outlet " : " inlet ") +
                                  std::to_string(index) + " at zoom " + std::to_string(zoom);
        qrect io{}, r{};
        ASSERT_EQ(jbox_ioplacement(box, nullptr, index, &io, nullptr, outlet ? 1 : 0), QERR_NONE);
        ASSERT_EQ(jbox_get_patching_rect(box, &r), QERR_NONE);
        const double x = r.x + io.x + io.width / 2, y = r.y + io.y + (outlet ? 2.5 : 5.5);
        EXPECT_TRUE(near(at(x, y), kTab)) << where << ": " << describe(at(x, y));
        if (outlet && index > 0) {
            qrect left{};
            ASSERT_EQ(jbox_ioplacement(box, nullptr, index - 1, &left, nullptr, 1), QERR_NONE);
            const double gap = r.x + (left.x + left.width + io.x) / 2;
            EXPECT_FALSE(near(at(gap, y), kTab, 40)) << where << ": between the tabs";
        }
    }

    // The line's colour at the middle of a segment, and none of it five
    // units across. A badge over the middle (a disabled line's "x") leaves
    // the line showing between its strokes: `reach` pixels around it.
    void expect_segment(double x1, double y1, double x2, double y2, juce::Colour c, const char *label,
                        int reach = 1) {
        const std::string where = std::string(label) + " at zoom " + std::to_string(zoom);
        const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
        const double len = std::hypot(x2 - x1, y2 - y1);
        const double nx = -(y2 - y1) / len * 5, ny = (x2 - x1) / len * 5;
        EXPECT_TRUE(around(mx, my, c, 48, reach)) << where << ": middle is " << describe(at(mx, my));
        EXPECT_FALSE(around(mx + nx, my + ny, c, 48)) << where << ": beside, one way";
        EXPECT_FALSE(around(mx - nx, my - ny, c, 48)) << where << ": beside, the other";
    }

    // Where the document puts an end: the outlet's or inlet's middle.
    qpt end_of(object *box, qlong index, bool outlet) {
        qrect io{}, r{};
        EXPECT_EQ(jbox_ioplacement(box, nullptr, index, &io, nullptr, outlet ? 1 : 0), QERR_NONE);
        jbox_get_patching_rect(box, &r);
        return {r.x + io.x + io.width / 2, outlet ? r.y + r.height : r.y};
    }

    DocumentWindowHarness harness;
    std::vector<object *> lines;
    double zoom = 1;
    juce::Image shown;
};

TEST_F(DocumentWindowDrawn, BoxesTextsAndLinesLieWhereTheDocumentPutsThem) {
    object *one = find("obj-1"), *two = find("obj-2"), *three = find("obj-3");
    ASSERT_EQ(object_attr_getchar(lines[2], gensym("disabled")), 1) << "the third line is disabled";
    const qpt a0 = end_of(one, 0, true), a1 = end_of(one, 1, true);
    const qpt b = end_of(two, 0, false), c = end_of(three, 0, false);
    for (double z : {1.0, 2.0}) {
        show(z);
        for (const Box &k : kBox) {
            expect_box(k.x, k.y, k.w, k.h, k.fill, k.id);
            expect_text(k.x, k.y, k.w, k.h, k.fill, k.id);
        }
        const struct {
            object *box;
            qlong index;
            bool outlet;
            const char *label;
        } tabs[] = {{one, 0, false, "obj-1"}, {two, 1, true, "obj-2"}, {three, 0, true, "obj-3"},
                    {three, 1, true, "obj-3"}};
        for (const auto &t : tabs)
            expect_tab(t.box, t.index, t.outlet, t.label);
        const struct {
            qpt from, to;
            juce::Colour colour;
            const char *what;
            int reach;
        } segments[] = {
            {a0, b, kStraight, "the straight line", 1},
            {{a1.x, kCornerY}, {c.x, kCornerY}, kCornered, "between the corners", 1},
            {a0, c, kDisabled, "the disabled line", int(2 * z) + 1},
        };
        for (const auto &s : segments)
            expect_segment(s.from.x, s.from.y, s.to.x, s.to.y, s.colour, s.what, s.reach);
    }
}

// The selection outline, absent above, shows once the box is selected:
// the check above can see it.
TEST_F(DocumentWindowDrawn, ASelectedBoxShowsItsOutline) {
    BoxComponent *c = harness.canvas()->boxComponentFromBox(find("obj-3"));
    c->getProperties().set(PatcherComponent::PROP_SELECTED, true);
    c->repaint();
    const Box &k = kBox[2];
    for (double z : {1.0, 2.0}) {
        show(z);
        EXPECT_TRUE(near(at(k.x - 1, k.y + k.h / 2), kSelection, 80))
            << describe(at(k.x - 1, k.y + k.h / 2)) << " at zoom " << z;
    }
}

atom box_atom(object *box) {
    atom a;
    atom_setobj(&a, box);
    return a;
}

qlong send(object *c, const char *message, std::vector<atom> args) {
    atom rv;
    atom_setobj(&rv, nullptr);
    return qlong(object_method_typed(c, gensym(message), qlong(args.size()), args.data(), &rv));
}

TEST_F(DocumentWindowDrawn, EditsThroughTheControllerShowAtTheirNewPlacesAndColours) {
    object *c = controller();
    ASSERT_NE(c, nullptr);
    object *one = find("obj-1"), *two = find("obj-2"), *three = find("obj-3");

    // Moved 10 right and 12 down: the frame follows, the old place is bare.
    {
        atom args[4];
        atom_setsym(args, gensym("patching_rect"));
        atom_setfloat(args + 1, 10);
        atom_setfloat(args + 2, 12);
        args[3] = box_atom(two);
        object_method_typed(c, gensym("moveboxes"), 4, args, nullptr);
    }
    const Box &k = kBox[1];
    const qpt a0 = end_of(one, 0, true);
    const qpt b = {k.x + 10 + (end_of(two, 0, false).x - k.x - 10), k.y + 12};
    for (double z : {1.0, 2.0}) {
        show(z);
        expect_box(k.x + 10, k.y + 12, k.w, k.h, k.fill, "the moved box");
        expect_segment(a0.x, a0.y, b.x, b.y, kStraight, "the moved box's line");
        EXPECT_TRUE(near(at(k.x + kFrame / 2, k.y + 4), kBackground))
            << "old place, zoom " << z << ": " << describe(at(k.x + kFrame / 2, k.y + 4));
    }

    // Recoloured: the new fill inside, the frame unchanged.
    const juce::Colour fresh = rgb(0.15, 0.45, 0.25);
    atom colour[4];
    for (int i = 0; i < 3; i++)
        atom_setfloat(colour + i, i == 0 ? 0.15 : i == 1 ? 0.45 : 0.25);
    atom_setfloat(colour + 3, 1);
    atom target = box_atom(three);
    ASSERT_EQ(jpatchercontroller_setattr(c, 1, &target, gensym("bgcolor"), -1, 4, colour), 0);
    const Box &t = kBox[2];
    for (double z : {1.0, 2.0}) {
        show(z);
        expect_box(t.x, t.y, t.w, t.h, fresh, "the recoloured box");
    }

    // Hidden, and the view locked: the box's whole rectangle is background.
    EXPECT_EQ(send(c, "hide", {box_atom(three)}), 0);
    ASSERT_EQ(patcherview_set_locked(harness.view(), 1), QERR_NONE);
    for (double z : {1.0, 2.0}) {
        show(z);
        for (double by : {1.0, t.h / 2, t.h - 1})
            for (double bx : {1.0, t.w / 2, t.w - 1})
                EXPECT_TRUE(near(at(t.x + bx, t.y + by), kBackground))
                    << "hidden box at (" << bx << ", " << by << "), zoom " << z;
    }
    ASSERT_EQ(patcherview_set_locked(harness.view(), 0), QERR_NONE);

    // Freed: obj-1 and its three lines go; undo brings them back.
    // The toolkit's animator fades a freed box out on its own clock: the
    // test takes the box away at once.
    const int64_t fade = PatcherComponent::s_boxfadetime;
    PatcherComponent::s_boxfadetime = 0;
    const Box &o = kBox[0];
    const double mx = (a0.x + b.x) / 2, my = (a0.y + b.y) / 2;
    EXPECT_EQ(send(c, "removeobjects", {box_atom(one)}), 0);
    PatcherComponent::s_boxfadetime = fade;
    EXPECT_EQ(find("obj-1"), nullptr);
    EXPECT_EQ(jpatcher_get_firstline(harness.patcher()), nullptr) << "its lines went with it";
    for (double z : {1.0, 2.0}) {
        show(z);
        for (double bx : {kFrame / 2, o.w / 2, o.w - kFrame / 2})
            EXPECT_TRUE(near(at(o.x + bx, o.y + o.h / 2), kBackground))
                << "freed box at " << bx << ", zoom " << z;
        EXPECT_FALSE(around(mx, my, kStraight, 48)) << "its line, zoom " << z;
    }
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_NE(find("obj-1"), nullptr);
    EXPECT_EQ(all_lines().size(), 3u);
    reinterpret_cast<jbox *>(find("obj-1"))->b_drawsbox = 1;
    for (double z : {1.0, 2.0}) {
        show(z);
        expect_box(o.x, o.y, o.w, o.h, o.fill, "the box brought back");
        EXPECT_TRUE(around(mx, my, kStraight, 48)) << "its line, zoom " << z;
    }
}

// ---- typing ----

// Records the event context each insertion into the editor runs in.
struct ContextFilter : juce::TextEditor::InputFilter {
    std::vector<qlong> variants;
    juce::String filterNewText(juce::TextEditor &, const juce::String &text) override {
        const eventcontext *c = eventcontext_get();
        variants.push_back(c && c->kind == 2 ? c->variant : -1);
        return text;
    }
};

TEST_F(DocumentWindowDrawn, KeysTypedIntoABoxCommitOneTypingStep) {
    object *box = find("obj-2");
    symbol *id = jbox_get_id(box);
    ASSERT_EQ(patcherview_get_locked(harness.view()), 0);
    atom a = box_atom(box);
    object_method_typed(harness.view(), gensym("begineditbox"), 1, &a, nullptr);
    BoxComponent *component = harness.canvas()->boxComponentFromBox(box);
    ASSERT_TRUE(component->isEditing());
    TextfieldTextEditor *editor = component->getTextfieldComponent()->getEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->hasKeyboardFocus(true)) << "the window's keys go to the editor";
    ContextFilter filter;
    editor->setInputFilter(&filter, false);
    editor->selectAll();
    for (char ch : std::string("route"))
        EXPECT_TRUE(harness.key(juce::KeyPress(juce::CharacterFunctions::toUpperCase(ch), 0, ch)));
    EXPECT_EQ(filter.variants, std::vector<qlong>(5, 768)) << "each letter in a key context";
    EXPECT_EQ(editor->getText(), "route");
    // Return commits; the typed box is made anew, so the old component
    // is not touched again.
    harness.key(juce::KeyPress(juce::KeyPress::returnKey, 0, '\r'));
    EXPECT_STREQ(jpatchercontroller_topundoname(controller()), "typing");
    object *now = jpatcher_getboxfromid(harness.patcher(), id);
    ASSERT_NE(now, nullptr);
    BoxComponent *made = harness.canvas()->boxComponentFromBox(now);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->isEditing());
    object *field = jbox_get_textfield(now);
    const char *text = field ? static_cast<const char *>(object_method(field, gensym("getptr_forview"), nullptr))
                             : nullptr;
    EXPECT_STREQ(text, "route");
}

} // namespace
