// The round close button: the disc and the cross in the theme's colours
// without an owner whatever it is offered, in its owner's "bgcolor" and
// "color" with one; the cross inset by 0.3 of the width on both axes; the
// "closebutton" box: its defaults, and both a click and "click" telling
// its clients "mousedown".
#include "objects/widgets/widget_fixture.h"
#include "windows/frame/bars/close_button.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"

#include <cmath>

namespace qor::test::widgets {
namespace {

using CloseButtonBox = WidgetTest;

int distance(juce::Colour a, juce::Colour b) {
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
           std::abs(a.getBlue() - b.getBlue());
}

// Anti-aliased one-pixel lines: a pixel on the cross is nearer the cross
// colour than the disc colour.
::testing::AssertionResult leans(juce::Colour got, juce::Colour toward, juce::Colour away) {
    if (got.getAlpha() > 0 && distance(got, toward) < distance(got, away))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.toDisplayString(true);
}

TEST_F(CloseButtonBox, TheCrossIsInsetByTheWidthOnBothAxes) {
    const juce::Colour disc = colour("toolbar_enabled_off"), cross = colour("toolbar_background_active");
    const struct {
        int w, h;
        std::vector<juce::Point<int>> on, off;
    } cases[] = {
        // i = 6: the diagonals of (6, 6) .. (14, 14).
        {20, 20, {{10, 10}, {8, 8}, {12, 7}, {7, 12}}, {{10, 4}, {4, 10}, {15, 10}}},
        // i = 12 on both axes: a flat cross from (12, 12) to (28, 8) and
        // (28, 12) to (12, 8), crossing at (20, 10).
        {40, 20, {{20, 10}, {14, 11}, {14, 8}, {26, 11}}, {{14, 10}, {26, 10}, {20, 4}, {20, 15}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.w);
        CloseButton button("Done");
        button.setSize(c.w, c.h);
        button.setColours(juce::Colours::red, juce::Colours::red, juce::Colours::red);
        const juce::Image shot = button.createComponentSnapshot(button.getLocalBounds());
        for (auto p : c.on)
            EXPECT_TRUE(leans(at(shot, p.x, p.y), cross, disc)) << p.toString();
        for (auto p : c.off)
            EXPECT_TRUE(leans(at(shot, p.x, p.y), disc, cross)) << p.toString();
        EXPECT_EQ(at(shot, 0, 0).getAlpha(), 0); // outside the disc
    }
}

TEST_F(CloseButtonBox, AnOwnerLendsItsColoursAndHearsTheClick) {
    object *box = make("@qorclass closebutton");
    ASSERT_NE(box, nullptr);
    // Made with the theme's colours, at 13 by 13.
    jrgba bg{}, fg{};
    object_attr_getjrgba(box, gensym("bgcolor"), &bg);
    object_attr_getjrgba(box, gensym("color"), &fg);
    EXPECT_TRUE(near(juce::Colour::fromFloatRGBA(float(bg.red), float(bg.green), float(bg.blue), 1),
                     colour("toolbar_enabled_off"), 2));
    EXPECT_TRUE(near(juce::Colour::fromFloatRGBA(float(fg.red), float(fg.green), float(fg.blue), 1),
                     colour("toolbar_background_active"), 2));
    qrect r{};
    jbox_get_patching_rect(box, &r);
    EXPECT_EQ(r.width, 13);
    EXPECT_EQ(r.height, 13);

    const char *colours = "@bgcolor 1 0 0 1 @color 0 0 1 1";
    object *red = make(std::string("@qorclass closebutton ") + colours);
    ASSERT_NE(red, nullptr);
    auto *heard = listen(red);
    CloseButton button("");
    button.setOwner(red);
    button.setOwner(red); // a second owner listener replaces the first
    button.setSize(20, 20);
    juce::Image shot = button.createComponentSnapshot(button.getLocalBounds());
    EXPECT_TRUE(near(at(shot, 10, 3), juce::Colours::red, 2));
    EXPECT_TRUE(leans(at(shot, 10, 10), juce::Colours::blue, juce::Colours::red));

    // A new colour is the next paint's.
    atom green[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(green + i, i == 1 || i == 3 ? 1 : 0);
    object_attr_setvalueof(red, gensym("bgcolor"), 4, green);
    shot = button.createComponentSnapshot(button.getLocalBounds());
    EXPECT_TRUE(near(at(shot, 10, 3), juce::Colours::lime, 2));

    button.triggerClick();
    deliver();
    object_method(red, gensym("click"));
    EXPECT_EQ(*heard, (std::vector<std::string>{"mousedown", "mousedown"}));
}

} // namespace
} // namespace qor::test::widgets
