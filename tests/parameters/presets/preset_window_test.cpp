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
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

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
