/*
** tests/parameters/presets/preset_window_test.cpp
** A preset box in a patcher window on the test's own X server: its squares
** in the colours of their states, and the pointer through the window's
** peer recalling, storing on release and clearing.
*/
#include "preset_fixture.h"

#include "parameters/presets/preset_box.h"
#include "parameters/presets/preset_record.h"
#include "patcher/notify/patcher_notify.h"
#include "support/class_helpers.h"
#include "support/document_window_harness.h"
#include "support/held_keys.h"
#include "support/temp_folder.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/file_panel_component.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace qor::test {
namespace {

const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 40.0, 40.0, 320.0, 200.0 ], "locked" : 1,
    "boxes" : [
      { "box" : { "id" : "obj-1", "qorclass" : "preset", "numinlets" : 1, "numoutlets" : 4,
        "patching_rect" : [ 20.0, 20.0, 100.0, 40.0 ], "bubblesize" : 8,
        "bgcolor" : [ 0.1, 0.1, 0.1, 1.0 ], "active1" : [ 0.9, 0.2, 0.2, 1.0 ],
        "stored1" : [ 0.2, 0.9, 0.2, 1.0 ], "emptycolor" : [ 0.2, 0.2, 0.9, 1.0 ] } }
    ], "lines" : [ ] } })";

int byte(double v) { return int(std::lround(v * 255)); }

::testing::AssertionResult is(juce::Colour c, double r, double g, double b) {
    if (std::abs(c.getRed() - byte(r)) <= 3 && std::abs(c.getGreen() - byte(g)) <= 3 &&
        std::abs(c.getBlue() - byte(b)) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << c.toDisplayString(false);
}

struct Numbers {
    object ob;
    std::vector<qlong> *out;
};

qorclass *numbers_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("preset_window_numbers", nullptr, nullptr, sizeof(Numbers), nullptr, 0);
        class_addmethod(k, M(+[](Numbers *n, qlong v) { n->out->push_back(v); }), "int", ATOM_LONG, 0);
        return k;
    }();
    return c;
}

// The document's preset box.
object *preset_box_of(object *patcher) {
    object *box = nullptr;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_qorclass(b) == gensym("preset"))
            box = b;
    return box;
}

void send(object *x, const char *selector, qlong n) {
    atom a;
    atom_setlong(&a, n);
    object_method_typed(x, gensym(selector), 1, &a, nullptr);
}

TEST(PresetBoxWindow, SquaresShowTheirStatesAndThePointerRecallsStoresAndClears) {
    DocumentWindowHarness harness;
    if (harness.no_display())
        GTEST_SKIP() << harness.failure();
    ASSERT_TRUE(harness.ready()) << harness.failure();
    jpreset_initclass();
    TempFolder folder{"qor_presetwin"};
    folder.put("presets.qorpat", kDocument);
    ASSERT_TRUE(harness.open(folder.full("presets.qorpat"))) << harness.failure();
    object *box = preset_box_of(harness.patcher());
    ASSERT_NE(box, nullptr);
    auto *x = reinterpret_cast<PresetBox *>(box);
    std::vector<qlong> recalled, stored;
    auto *on_recall = static_cast<Numbers *>(object_alloc(numbers_class()));
    auto *on_store = static_cast<Numbers *>(object_alloc(numbers_class()));
    on_recall->out = &recalled;
    on_store->out = &stored;
    outlet_add(outlet_nth(box, 1), on_recall);
    outlet_add(outlet_nth(box, 3), on_store);

    send(box, "store", 2);
    send(box, "store", 3);
    send(box, "int", 2);
    EXPECT_EQ(recalled, std::vector<qlong>{2}) << "the message recalls out of the second outlet";
    recalled.clear();

    // Square k of a row sits at 4 + (k - 1) * 12 inside the box.
    auto centre = [&](qlong k) { return harness.window_point(20 + 4 + (k - 1) * 12 + 4, 20 + 8); };
    auto shows = [&](const char *what) {
        jpatcher_redrawpendingnow(harness.patcher());
        EXPECT_TRUE(harness.paint_now()) << what << ": " << harness.failure();
        const juce::Image image = harness.pixels();
        EXPECT_TRUE(image.isValid()) << what;
        return image;
    };
    auto at = [](const juce::Image &image, juce::Point<float> p) {
        return image.getPixelAt(int(std::floor(p.x)), int(std::floor(p.y)));
    };
    const juce::Image first = shows("states");
    EXPECT_TRUE(is(at(first, harness.window_point(20 + 1, 20 + 1)), 0.1, 0.1, 0.1)) << "background";
    EXPECT_TRUE(is(at(first, centre(1)), 0.2, 0.2, 0.9)) << "empty";
    EXPECT_TRUE(is(at(first, centre(2)), 0.9, 0.2, 0.2)) << "current";
    EXPECT_TRUE(is(at(first, centre(3)), 0.2, 0.9, 0.2)) << "stored";

    // Shift-press shows the slot pressed; the store happens on release and
    // the number leaves the fourth outlet.
    {
        HeldKeys shift(juce::ModifierKeys::shiftModifier);
        harness.press(centre(5), juce::ModifierKeys::shiftModifier);
        EXPECT_EQ(x->storepending, 1);
        EXPECT_EQ(jpreset_getstate(x, 5), 0);
        EXPECT_TRUE(stored.empty());
        harness.release(centre(5), juce::ModifierKeys::shiftModifier);
    }
    EXPECT_EQ(stored, std::vector<qlong>{5});
    EXPECT_EQ(jpreset_getstate(x, 5), 2);

    // Shift-option clears; a plain click on an empty slot does nothing.
    {
        const int keys = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier;
        HeldKeys shift_option(keys);
        harness.click(centre(3), keys);
    }
    EXPECT_EQ(jpreset_getstate(x, 3), 3);
    harness.click(centre(3));
    EXPECT_TRUE(recalled.empty());
    harness.click(centre(5));
    EXPECT_EQ(recalled, std::vector<qlong>{5});
    EXPECT_EQ(x->current, 5);
    harness.move(harness.window_point(200, 150));
    const juce::Image after = shows("after the clicks");
    EXPECT_TRUE(is(at(after, centre(3)), 0.2, 0.2, 0.9)) << "cleared";
    EXPECT_TRUE(is(at(after, centre(5)), 0.9, 0.2, 0.2)) << "current";
    EXPECT_TRUE(is(at(after, centre(2)), 0.2, 0.9, 0.2)) << "stored";

    // Hovering in the locked view: shift shows the store colour, shift and
    // option the clear colour, both at 0.4 of their alpha over the
    // background, with the slot's number beside the square.
    struct Hover {
        int keys;
        double r, g, b;
    };
    const Hover hovers[] = {
        {juce::ModifierKeys::shiftModifier, 0.42, 0.14, 0.14},
        {juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier, 0.14, 0.14, 0.42},
        {0, 0.2, 0.2, 0.9},
    };
    for (const Hover &h : hovers) {
        SCOPED_TRACE(h.keys);
        {
            HeldKeys held(h.keys);
            harness.move(harness.window_point(20 + 7, 20 + 9));
            harness.move(centre(1));
        }
        const juce::Image hovered = shows("hovered");
        EXPECT_EQ(x->hovered, 1);
        EXPECT_TRUE(is(at(hovered, centre(1)), h.r, h.g, h.b)) << "the hovered square";
        EXPECT_FALSE(is(at(hovered, harness.window_point(20 + 17, 20 + 6)), 0.1, 0.1, 0.1)) << "the label";
    }

    outlet_rm(outlet_nth(box, 1), on_recall);
    outlet_rm(outlet_nth(box, 3), on_store);
    object_free(on_recall);
    object_free(on_store);
}

// In an unlocked view the pointer over a slot draws no hover: the square
// keeps its state's colour and no label appears beside it, whatever keys
// are held.
TEST(PresetBoxWindow, AnUnlockedViewShowsNoHover) {
    DocumentWindowHarness harness;
    if (harness.no_display())
        GTEST_SKIP() << harness.failure();
    ASSERT_TRUE(harness.ready()) << harness.failure();
    jpreset_initclass();
    std::string unlocked = kDocument;
    const std::string locked_key = "\"locked\" : 1";
    unlocked.replace(unlocked.find(locked_key), locked_key.size(), "\"locked\" : 0");
    TempFolder folder{"qor_presetwin_unlocked"};
    folder.put("presets.qorpat", unlocked);
    ASSERT_TRUE(harness.open(folder.full("presets.qorpat"))) << harness.failure();
    object *box = preset_box_of(harness.patcher());
    ASSERT_NE(box, nullptr);
    auto centre = harness.window_point(20 + 4 + 4, 20 + 8);
    for (int keys : {0, int(juce::ModifierKeys::shiftModifier),
                     int(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier)}) {
        SCOPED_TRACE(keys);
        {
            HeldKeys held(keys);
            harness.move(harness.window_point(20 + 7, 20 + 9));
            harness.move(centre);
        }
        jpatcher_redrawpendingnow(harness.patcher());
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        const juce::Image image = harness.pixels();
        ASSERT_TRUE(image.isValid());
        auto at = [&](juce::Point<float> p) { return image.getPixelAt(int(std::floor(p.x)), int(std::floor(p.y))); };
        EXPECT_TRUE(is(at(centre), 0.2, 0.2, 0.9)) << "the square keeps the empty colour";
        // Where a locked view puts the label: here slot 2's empty square.
        EXPECT_TRUE(is(at(harness.window_point(20 + 17, 20 + 6)), 0.2, 0.2, 0.9)) << "no label";
    }
}

const char *kLabelDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 40.0, 40.0, 320.0, 200.0 ], "locked" : 1,
    "boxes" : [
      { "box" : { "id" : "obj-1", "qorclass" : "preset", "numinlets" : 1, "numoutlets" : 4,
        "patching_rect" : [ 20.0, 20.0, 100.0, 40.0 ], "bubblesize" : 8, "fontsize" : 16.0,
        "bgcolor" : [ 0.1, 0.1, 0.1, 1.0 ], "active1" : [ 0.9, 0.2, 0.2, 1.0 ],
        "stored1" : [ 0.2, 0.9, 0.2, 1.0 ], "emptycolor" : [ 0.2, 0.2, 0.9, 1.0 ],
        "textcolor" : [ 0.8, 0.0, 0.8, 1.0 ] } }
    ], "lines" : [ ] } })";

// A rectangle in box coordinates.
struct BoxRect {
    double x, y, w, h;
};

// The label's text in the box's own font.
void measure(object *box, const char *text, double *w, double *h) {
    t_jfont *font = jfont_create(jbox_get_fontname(box)->name, jbox_get_font_slant(box),
                                 jbox_get_font_weight(box), jbox_get_fontsize(box));
    ASSERT_NE(font, nullptr);
    jfont_text_measure(font, text, w, h);
    jfont_destroy(font);
}

// The label text's magenta, far from every square, backdrop and background
// colour of the document.
bool is_text(juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 70 && c.getBlue() > 150; }

// Hovering a slot in the locked view draws its number in the text colour
// over a backdrop that contrasts with it at 0.4 of its alpha, beside the
// square where there is room, on the other side at the right edge, raised
// to stay inside the box on the bottom row, and inside a square large
// enough to hold it. The label goes when the pointer leaves; releasing the
// modifier takes the store or clear tint off the square at the next move.
TEST(PresetBoxWindow, TheHoverLabelSitsBesideTheSquareInTheTextColour) {
    DocumentWindowHarness harness;
    if (harness.no_display())
        GTEST_SKIP() << harness.failure();
    ASSERT_TRUE(harness.ready()) << harness.failure();
    jpreset_initclass();
    TempFolder folder{"qor_presetlabel"};
    folder.put("presets.qorpat", kLabelDocument);
    ASSERT_TRUE(harness.open(folder.full("presets.qorpat"))) << harness.failure();
    object *box = preset_box_of(harness.patcher());
    ASSERT_NE(box, nullptr);
    auto *x = reinterpret_cast<PresetBox *>(box);

    double w1 = 0, h1 = 0, w8 = 0, h8 = 0, w17 = 0, h17 = 0;
    measure(box, "1", &w1, &h1);
    measure(box, "8", &w8, &h8);
    measure(box, "17", &w17, &h17);
    // The cases below need a label taller than a row of small squares and
    // narrow enough to fit inside a square of 30.
    ASSERT_GT(h1, 12);
    ASSERT_LT(h1 + 2, 30);
    ASSERT_LT(w1 + 1, 30);

    const int shift = juce::ModifierKeys::shiftModifier;
    const int shift_option = shift | juce::ModifierKeys::altModifier;
    struct Case {
        const char *what;
        qlong slot, bubble;
        int keys;
        BoxRect square, label;
        bool backdrop_left; // the backdrop's band toward the square lies on its left
    };
    const Case cases[] = {
        {"beside the square", 1, 8, shift, {4, 4, 8, 8}, {16, 4, w1, h1}, true},
        {"left of the square at the right edge", 8, 8, shift_option, {88, 4, 8, 8}, {88 - w8 - 4, 4, w8, h8}, false},
        {"raised on the bottom row", 17, 8, 0, {4, 28, 8, 8}, {16, 40 - h17, w17, h17}, true},
        {"inside a large square", 2, 30, shift, {38, 4, 30, 30}, {38, 4, 30, 30}, true},
    };

    auto window_pixel = [&](double bx, double by) {
        const juce::Point<float> p = harness.window_point(20 + bx, 20 + by);
        return juce::Point<int>(int(std::floor(p.x)), int(std::floor(p.y)));
    };
    auto shows = [&](const char *what) {
        jpatcher_redrawpendingnow(harness.patcher());
        EXPECT_TRUE(harness.paint_now()) << what << ": " << harness.failure();
        return harness.pixels();
    };
    const juce::Point<int> box_from = window_pixel(0, 0), box_to = window_pixel(100, 40);
    const juce::Point<float> away = harness.window_point(200, 150);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object_attr_setlong(box, gensym("bubblesize"), c.bubble);
        harness.move(away);
        const juce::Image plain = shows("not hovered");
        ASSERT_TRUE(plain.isValid());
        const double cx = c.square.x + c.square.w / 2, cy = c.square.y + c.square.h / 2;
        {
            HeldKeys held(c.keys);
            harness.move(harness.window_point(20 + cx - 1, 20 + cy - 1));
            harness.move(harness.window_point(20 + cx, 20 + cy));
        }
        const juce::Image hovered = shows("hovered");
        ASSERT_TRUE(hovered.isValid());
        EXPECT_EQ(x->hovered, c.slot);

        // What the hover changed outside the square itself is the backdrop.
        const juce::Point<int> sq_from = window_pixel(c.square.x, c.square.y),
                               sq_to = window_pixel(c.square.x + c.square.w, c.square.y + c.square.h);
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        int text_pixels = 0, text_outside = 0;
        double text_x = 0, text_y = 0;
        const juce::Point<int> label_from = window_pixel(c.label.x, c.label.y),
                               label_to = window_pixel(c.label.x + c.label.w, c.label.y + c.label.h);
        for (int py = box_from.y; py < box_to.y; py++)
            for (int px = box_from.x; px < box_to.x; px++) {
                const juce::Colour now = hovered.getPixelAt(px, py);
                if (is_text(now)) {
                    const bool inside = px >= label_from.x - 1 && px <= label_to.x && py >= label_from.y - 1 &&
                                        py <= label_to.y;
                    text_pixels++;
                    text_outside += inside ? 0 : 1;
                    text_x += px;
                    text_y += py;
                }
                const bool in_square = px >= sq_from.x && px < sq_to.x && py >= sq_from.y && py < sq_to.y;
                if (in_square || now == plain.getPixelAt(px, py))
                    continue;
                left = std::min(left, px);
                top = std::min(top, py);
                right = std::max(right, px + 1);
                bottom = std::max(bottom, py + 1);
            }
        // The box clips what of the backdrop runs past its edges.
        const juce::Point<int> back_from =
            window_pixel(std::max(0.0, c.label.x - 2), std::max(0.0, c.label.y - 2));
        const juce::Point<float> back_to = harness.window_point(
            20 + std::min(100.0, c.label.x + c.label.w + 2), 20 + std::min(40.0, c.label.y + c.label.h + 2));
        EXPECT_NEAR(left, back_from.x, 1) << "the backdrop's left";
        EXPECT_NEAR(top, back_from.y, 1) << "the backdrop's top";
        EXPECT_NEAR(right, std::ceil(back_to.x), 1) << "the backdrop's right";
        EXPECT_NEAR(bottom, std::ceil(back_to.y), 1) << "the backdrop's bottom";

        // The band between the backdrop's edge and the label, on the side
        // of the square, lies over the background: white at 0.4 over 0.1.
        const double band_x = c.backdrop_left ? c.label.x - 1.5 : c.label.x + c.label.w + 0.5;
        const juce::Point<int> band = window_pixel(band_x, c.label.y + c.label.h / 2);
        EXPECT_TRUE(is(hovered.getPixelAt(band.x, band.y), 0.46, 0.46, 0.46)) << "the backdrop's colour";

        // The number in the text colour, centred across the label.
        EXPECT_GE(text_pixels, 4) << "the number in the text colour";
        EXPECT_EQ(text_outside, 0) << "text outside the label";
        if (text_pixels > 0) {
            const juce::Point<float> middle =
                harness.window_point(20 + c.label.x + c.label.w / 2, 20 + c.label.y + c.label.h / 2);
            EXPECT_NEAR(text_x / text_pixels + 0.5, middle.x, 2) << "centred across";
            EXPECT_NEAR(text_y / text_pixels + 0.5, middle.y, c.label.h / 4) << "centred down";
        }

        // Without the modifier the next move shows the square's own state
        // colour again; the label stays while the slot is hovered.
        if (c.keys) {
            harness.move(harness.window_point(20 + cx + 1, 20 + cy));
            const juce::Image released = shows("modifier released");
            EXPECT_EQ(x->modifiers, 0);
            // A label inside the square lies over it: white at 0.4 over the
            // empty colour.
            const bool covered = c.label.x == c.square.x && c.label.w == c.square.w;
            const juce::Point<int> corner = window_pixel(c.square.x + 2, c.square.y + 2);
            EXPECT_TRUE(is(released.getPixelAt(corner.x, corner.y), covered ? 0.52 : 0.2, covered ? 0.52 : 0.2,
                           covered ? 0.94 : 0.9))
                << "the empty colour again";
            EXPECT_TRUE(is(released.getPixelAt(band.x, band.y), 0.46, 0.46, 0.46)) << "the label stays";
        }

        // Leaving the box takes the hover and its label away.
        harness.move(away);
        const juce::Image left_box = shows("left");
        EXPECT_EQ(x->hovered, 0);
        int changed = 0;
        for (int py = box_from.y; py < box_to.y; py++)
            for (int px = box_from.x; px < box_to.x; px++)
                changed += left_box.getPixelAt(px, py) == plain.getPixelAt(px, py) ? 0 : 1;
        EXPECT_EQ(changed, 0) << "pixels still differing once the pointer left";
    }
}

// Answers the file panels in the user's place: the kind asked, the name
// proposed, then the answer's choice.
struct PanelAnswer {
    std::function<int(const char *, FilePanelComponent &)> answer;
    DialogResponderSlot previous{};
    int asked = 0;
    explicit PanelAnswer(std::function<int(const char *, FilePanelComponent &)> a) : answer(std::move(a)) {
        previous = dialog_setresponder(&respond, this);
    }
    ~PanelAnswer() { dialog_setresponder(previous.responder, previous.context); }
    static int respond(void *self, const char *kind, juce::Component &content) {
        auto *me = static_cast<PanelAnswer *>(self);
        auto *panel = dynamic_cast<FilePanelComponent *>(&content);
        me->asked++;
        return panel ? me->answer(kind, *panel) : 0;
    }
};

// "write" and "read" without a name ask through the save and open panels:
// the save panel proposes "untitled.qorpresets"; a cancelled panel changes
// nothing.
TEST(PresetBoxWindow, WriteAndReadWithoutANameAskThroughThePanels) {
    DocumentWindowHarness harness;
    if (harness.no_display())
        GTEST_SKIP() << harness.failure();
    ASSERT_TRUE(harness.ready()) << harness.failure();
    jpreset_initclass();
    presets::part_class();
    TempFolder folder{"qor_presetpanels"};
    std::string document = kDocument;
    // A box that takes part, so that the slot holds a state to write.
    const std::string part = R"({ "box" : { "id" : "obj-2", "qorclass" : "preset_part", "numinlets" : 1, )"
                             R"("numoutlets" : 0, "patching_rect" : [ 20.0, 100.0, 20.0, 20.0 ] } }, )";
    document.insert(document.find("{ \"box\""), part);
    folder.put("presets.qorpat", document);
    ASSERT_TRUE(harness.open(folder.full("presets.qorpat"))) << harness.failure();
    object *box = preset_box_of(harness.patcher());
    ASSERT_NE(box, nullptr);
    auto *x = reinterpret_cast<PresetBox *>(box);
    send(box, "store", 4);
    std::string kind, proposed;
    {
        PanelAnswer save([&](const char *k, FilePanelComponent &panel) {
            kind = k;
            if (panel.nameField())
                proposed = panel.nameField()->getText().toStdString();
            panel.choose({juce::File(folder.full("chosen.json"))});
            return 1;
        });
        object_method_typed(box, gensym("write"), 0, nullptr, nullptr);
        EXPECT_EQ(save.asked, 1);
    }
    EXPECT_EQ(kind, "save");
    EXPECT_EQ(proposed, "untitled.qorpresets");
    EXPECT_NE(folder.text("chosen.json").find("preset_data"), std::string::npos);

    send(box, "clear", 4);
    {
        PanelAnswer cancel([](const char *, FilePanelComponent &) { return 0; });
        object_method_typed(box, gensym("read"), 0, nullptr, nullptr);
        EXPECT_EQ(cancel.asked, 1);
    }
    EXPECT_EQ(jpreset_getstate(x, 4), 3) << "a cancelled panel reads nothing";
    {
        PanelAnswer open([&](const char *k, FilePanelComponent &panel) {
            kind = k;
            panel.choose({juce::File(folder.full("chosen.json"))});
            return 1;
        });
        object_method_typed(box, gensym("read"), 0, nullptr, nullptr);
    }
    EXPECT_EQ(kind, "open");
    EXPECT_EQ(jpreset_getstate(x, 4), 2);
}

} // namespace
} // namespace qor::test
