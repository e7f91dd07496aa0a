// The "colorselector" box in a patcher with a view: made only from a box
// dictionary, its picker inside the view, "color" and "list" shown in the
// picker without coming back, "setpanel", and the loop that hands every
// change made in the picker to the panel object as one "colorchanged".
#include "tests/patcher/patcher_fixture.h"

#include "graphics/color/color_convert.h"
#include "styles/colorpanel/colorselector.h"
#include "styles/colorpanel/colorswatches.h"
#include "styles/colorpanel/colour_selector_with_swatches.h"
#include "support/headless_view.h"
#include "support/window_settle.h"

#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/message.h"
#include "qor/patcher.h"

#include <vector>

namespace qor::test {
namespace {

symbol *sym(const char *text) { return gensym(text); }

// Stands where the colour panel would: records what it is handed.
struct FakePanel {
    // The header comes first so that a pointer to the panel can also be used as a pointer to its
    // object.
    object ob;
    // A pointer to the fixture's vector, not a vector: object_alloc hands back memory of the size
    // given to class_new, and no C++ constructor runs on it.
    std::vector<jrgba> *heard;
};

void *fakepanel_colorchanged(FakePanel *x, jrgba *c) {
    // Copies the colour, so the record doesn't depend on how long the caller's jrgba lives.
    x->heard->push_back(*c);
    return nullptr;
}

qorclass *fakepanel_class() {
    // The static local makes and registers the class on the first call only; later tests get the
    // same pointer back.
    static qorclass *c = [] {
        qorclass *k = class_new("colorselector_test_panel", nullptr, nullptr, sizeof(FakePanel), nullptr, 0);
        // ATOM_CANT because the argument is a raw jrgba pointer, which can't be passed as atoms.
        class_addmethod(k, M(fakepanel_colorchanged), "colorchanged", ATOM_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

std::vector<atom> floats(std::initializer_list<double> values) {
    std::vector<atom> out;
    for (double v : values) {
        atom a;
        atom_setfloat(&a, v);
        out.push_back(a);
    }
    return out;
}

// Each test starts with a box in a patcher, a view that has already made the box's picker, and a
// panel that isn't yet attached. Tests that need reports send "setpanel" themselves, then read
// them from heard.
class ColorSelectorBox : public PatcherTest {
protected:
    // As a member it is constructed before SetUp and destroyed after TearDown, so it outlasts the
    // view and its components.
    MessageThreadForTest toolkit;
    void SetUp() override {
        PatcherTest::SetUp();
        colorselector_initclass();
        // The swatches are state outside the fixture, so they are reset here and again in TearDown
        // to keep tests independent.
        swatches_reset();
        p = patcher();
        ASSERT_NE(p, nullptr);
        object *made = newobject_sprintf(p, "@qorclass colorselector @patching_rect 10 10 300 420");
        ASSERT_NE(made, nullptr);
        box = reinterpret_cast<t_colorselector *>(made);
        view = headless_view(p);
        ASSERT_NE(view, nullptr);
        panel = static_cast<FakePanel *>(object_alloc(fakepanel_class()));
        panel->heard = &heard;
    }
    void TearDown() override {
        // An ASSERT in SetUp can return early with these still null. The view goes before the base
        // class tears down the patcher it shows.
        if (view)
            object_free(view);
        if (panel)
            object_free(panel);
        PatcherTest::TearDown();
        swatches_reset();
    }
    static void pump_pending() {
        // Dispatches until the queue reports nothing pending; the cap of 1000 ends the loop even
        // if messages keep posting new ones.
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); i++) {
        }
    }
    jrgba color() const {
        jrgba c{};
        object_attr_getjrgba(&box->b.b_ob, sym("color"), &c);
        return c;
    }

    object *p = nullptr, *view = nullptr;
    t_colorselector *box = nullptr;
    FakePanel *panel = nullptr;
    std::vector<jrgba> heard;
};

TEST_F(ColorSelectorBox, OnlyABoxDictionaryMakesOne) {
    EXPECT_EQ(object_new(sym("box"), sym("colorselector")), nullptr);
    EXPECT_EQ(object_classname(&box->b.b_ob), sym("colorselector"));
    EXPECT_EQ(jbox_get_object(&box->b.b_ob), &box->b.b_ob);
}

TEST_F(ColorSelectorBox, TheViewShowsOnePickerThatShowsTheBoxesColour) {
    ASSERT_NE(box->picker, nullptr) << "the view asked for the picker";
    EXPECT_TRUE(box->picker->isEmbedded());
    EXPECT_EQ(box->picker->getOptions(), 31);
    // The size comes from the patching_rect given in SetUp, 300 by 420.
    EXPECT_EQ(box->picker->getWidth(), 300);
    EXPECT_EQ(box->picker->getHeight(), 420);
    EXPECT_NE(box->picker->getParentComponent(), nullptr) << "placed inside the box's component";

    std::vector<atom> c = floats({1, 0.5, 0, 1});
    ASSERT_EQ(object_attr_setvalueof(&box->b.b_ob, sym("color"), 4, c.data()), 0);
    // The picker holds 8-bit channels: 0.5 × 255 = 127.5, which shows as 128.
    EXPECT_EQ(box->picker->getCurrentColour(), juce::Colour(255, 128, 0));
}

TEST_F(ColorSelectorBox, ColoursSetByMessageReachThePickerAndThePanelOnce) {
    struct Case {
        const char *selector;
        std::vector<atom> args;
        bool taken;
    };
    const Case cases[] = {
        {"color", floats({0.2, 0.4, 0.6, 1}), true},
        {"list", floats({1, 0, 0, 1}), true},
        {"list", floats({0, 1, 1, 0.5, 9}), true},
        {"list", floats({0, 0, 1}), false}, // three numbers: ignored
    };
    object_method(&box->b.b_ob, sym("setpanel"), &panel->ob);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.selector) + " of " + std::to_string(c.args.size()));
        // Drops reports from "setpanel" or the case before, so the count below belongs to this
        // message alone.
        heard.clear();
        const jrgba before = color();
        object_method_typed(&box->b.b_ob, sym(c.selector), qlong(c.args.size()),
                            const_cast<atom *>(c.args.data()), nullptr);
        // A change echoed by the picker would arrive through the message queue, so it is drained
        // before counting.
        pump_pending();
        const jrgba now = color();
        if (!c.taken) {
            EXPECT_TRUE(heard.empty());
            EXPECT_EQ(now.red, before.red);
            EXPECT_EQ(now.blue, before.blue);
            continue;
        }
        EXPECT_NEAR(now.red, atom_getfloat(&c.args[0]), 1e-6);
        EXPECT_NEAR(now.alpha, atom_getfloat(&c.args[3]), 1e-6);
        ASSERT_EQ(heard.size(), 1u) << "the picker sends nothing back";
        EXPECT_NEAR(heard[0].green, atom_getfloat(&c.args[1]), 1e-6);
        const jrgba shown = jrgba_from_juce_color(box->picker->getCurrentColour());
        // Half an 8-bit step is the most that rounding to the picker's channels can add.
        EXPECT_NEAR(shown.blue, now.blue, 0.5 / 255);
    }
}

TEST_F(ColorSelectorBox, APickerChangeBecomesTheColourAndReachesThePanelAsOneChange) {
    ASSERT_NE(box->picker, nullptr);
    object_method(&box->b.b_ob, sym("setpanel"), &panel->ob);
    pump_pending();
    heard.clear();
    box->picker->setCurrentColour(juce::Colour::fromRGBA(0, 0, 255, 128), false);
    ASSERT_TRUE(pump_until([&] { return !heard.empty(); }));
    // The wait stops at the first report; draining the queue lets a second one show up in the
    // count.
    pump_pending();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_DOUBLE_EQ(heard[0].blue, 1.0);
    EXPECT_DOUBLE_EQ(heard[0].alpha, 128 / 255.0) << "the box's picker keeps alpha";
    EXPECT_DOUBLE_EQ(color().blue, 1.0);

    // Without a panel the colour still becomes the attribute.
    object_method(&box->b.b_ob, sym("setpanel"), nullptr);
    heard.clear();
    // Only the hue moves, so full blue turns to full red. The wait watches the attribute because
    // no panel is left to report to.
    box->picker->setHue(0.0f);
    ASSERT_TRUE(pump_until([&] { return color().red == 1.0; }));
    EXPECT_TRUE(heard.empty());
}

TEST_F(ColorSelectorBox, FreeingTheViewForgetsItsPicker) {
    ASSERT_NE(box->picker, nullptr);
    object_free(view);
    // Cleared so that TearDown doesn't free the view a second time.
    view = nullptr;
    // The picker lived inside the view, so a pointer kept by the box would dangle when the next
    // colour is set.
    EXPECT_EQ(box->picker, nullptr);
    std::vector<atom> c = floats({0, 1, 0, 1});
    EXPECT_EQ(object_attr_setvalueof(&box->b.b_ob, sym("color"), 4, c.data()), 0) << "no picker to show it";
}

} // namespace
} // namespace qor::test
