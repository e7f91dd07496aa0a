// Colour arithmetic: every result is what the toolkit's colour gives for
// the same bytes, so results step by 1/255; outputs may alias inputs.
#include "graphics/color/color_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Besides plain colours the table holds partly transparent ones and one with channels below 0 and
// above 1, whose results must still land between 0 and 1.
const jrgba colours[] = {{0.2, 0.4, 0.6, 1.0},  {1, 1, 1, 1},         {0, 0, 0, 1},
                         {0.5, 0.25, 0.75, 0.5}, {0.9, 0.1, 0.33, 0.2}, {-0.2, 1.3, 0.5, 0.7}};

// Checks that each channel is a whole number of 255ths within 0 to 1. 0.2 passes, since 0.2 * 255
// = 51; 0.5 would fail, as it gives 127.5.
void expect_steps_of_255(const jrgba &c, const std::string &what) {
    for (double v : {c.red, c.green, c.blue, c.alpha}) {
        EXPECT_DOUBLE_EQ(v * 255.0, std::round(v * 255.0)) << what;
        EXPECT_GE(v, 0.0) << what;
        EXPECT_LE(v, 1.0) << what;
    }
}

void expect_colour(const jrgba &c, juce::Colour k, const std::string &what) {
    EXPECT_EQ(juce_color_from_jrgba(&c), k) << what;
    expect_steps_of_255(c, what);
}

// The expected value starts from the input already turned into bytes, not from its doubles. An
// implementation that calculated in doubles and rounded at the end could differ by a step and
// would fail here.
TEST(ColorArithmetic, ResultsAreTheToolkitsOnTheSameBytes) {
    for (const jrgba &in : colours) {
        const juce::Colour k = juce_color_from_jrgba(&in);
        const jrgba other = {0.1, 0.8, 0.3, 0.6};
        const juce::Colour ko = juce_color_from_jrgba(&other);
        jrgba out;
        jgraphics_jrgba_brighter(&out, &in, 0.4);
        expect_colour(out, k.brighter(0.4f), "brighter");
        jgraphics_jrgba_darker(&out, &in, 0.4);
        expect_colour(out, k.darker(0.4f), "darker");
        jgraphics_jrgba_contrasting(&out, &in, 0.3);
        expect_colour(out, k.contrasting(0.3f), "contrasting");
        jgraphics_jrgba_contrastwith(&out, &in, &other);
        expect_colour(out, juce::Colour::contrasting(k, ko), "contrastwith");
        jgraphics_jrgba_overlay(&out, &in, &other);
        expect_colour(out, k.overlaidWith(ko), "overlay");
        jgraphics_jrgba_interpolate(&out, &in, &other, 0.25);
        expect_colour(out, k.interpolatedWith(ko, 0.25f), "interpolate");
    }
}

TEST(ColorArithmetic, SetBrightnessChoosesBrighterOrDarkerBySign) {
    for (const jrgba &in : colours) {
        const juce::Colour k = juce_color_from_jrgba(&in);
        // The call changes its argument in place, so c is reloaded before each of the three
        // amounts.
        jrgba c = in;
        jgraphics_jrgba_set_brightness(&c, 0.5);
        expect_colour(c, k.brighter(0.5f), "+0.5");
        c = in;
        jgraphics_jrgba_set_brightness(&c, -0.5);
        expect_colour(c, k.darker(0.5f), "-0.5");
        c = in;
        jgraphics_jrgba_set_brightness(&c, 0);
        expect_colour(c, k, "0: the colour's own bytes");
    }
}

TEST(ColorArithmetic, OutputMayBeAnInput) {
    jrgba c = {0.2, 0.4, 0.6, 1.0};
    const jrgba other = {1, 1, 1, 1};
    // At amount 1.0 the result is wholly the second colour. Output and first input are the same
    // record, so the inputs must be read before the first channel is written.
    jgraphics_jrgba_interpolate(&c, &c, &other, 1.0);
    expect_colour(c, juce::Colours::white, "interpolate onto the first input");
    jrgba d = {0.2, 0.4, 0.6, 1.0};
    jgraphics_jrgba_darker(&d, &d, 0.0);
    expect_colour(d, juce_color_from_doubles(0.2, 0.4, 0.6, 1.0), "darker by 0");
}

TEST(ColorArithmetic, OverlayCompositesByAlpha) {
    // At alpha 0 the blue on top must leave the red base as it was; at alpha 1 it must hide it
    // completely.
    const jrgba base = {1, 0, 0, 1}, clear = {0, 0, 1, 0}, solid = {0, 0, 1, 1};
    jrgba out;
    jgraphics_jrgba_overlay(&out, &base, &clear);
    EXPECT_NEAR(out.red, 1.0, 1.0 / 255); // the toolkit's own rounding
    EXPECT_EQ(out.blue, 0.0);
    jgraphics_jrgba_overlay(&out, &base, &solid);
    EXPECT_EQ(juce_color_from_jrgba(&out), juce::Colours::blue);
}

TEST(ColorArithmetic, HsbBothWays) {
    // Starting at -1, a value no correct result takes, shows up an output that was never written.
    double h = -1, s = -1, b = -1;
    const jrgba red = {1, 0, 0, 1};
    jgraphics_jrgba_gethsb(&red, &h, &s, &b);
    EXPECT_NEAR(h, 0.0, 1e-6);
    EXPECT_NEAR(s, 1.0, 1e-6);
    EXPECT_NEAR(b, 1.0, 1e-6);
    jgraphics_jrgba_gethsb(&red, nullptr, nullptr, &b); // any output may be null
    for (const jrgba &in : colours) {
        jgraphics_jrgba_gethsb(&in, &h, &s, &b);
        jrgba out;
        // Hue, saturation and brightness carry no alpha, so it is passed along separately. The
        // trip there and back may move a channel by one byte through rounding, but no further.
        jgraphics_jrgba_fromhsb(&out, h, s, b, in.alpha);
        expect_steps_of_255(out, "fromhsb");
        const juce::Colour k = juce_color_from_jrgba(&in), ko = juce_color_from_jrgba(&out);
        EXPECT_NEAR(ko.getRed(), k.getRed(), 1);
        EXPECT_NEAR(ko.getGreen(), k.getGreen(), 1);
        EXPECT_NEAR(ko.getBlue(), k.getBlue(), 1);
        EXPECT_NEAR(ko.getAlpha(), k.getAlpha(), 1);
    }
}

TEST(ColorArithmetic, NullRecordsDoNothing) {
    jrgba c = {0.5, 0.5, 0.5, 1};
    jgraphics_jrgba_set_brightness(nullptr, 1);
    jgraphics_jrgba_brighter(nullptr, &c, 1);
    jgraphics_jrgba_brighter(&c, nullptr, 1);
    jgraphics_jrgba_contrastwith(&c, &c, nullptr);
    jgraphics_jrgba_overlay(&c, nullptr, &c);
    jgraphics_jrgba_interpolate(&c, nullptr, &c, 0.5);
    jgraphics_jrgba_gethsb(nullptr, nullptr, nullptr, nullptr);
    jgraphics_jrgba_fromhsb(nullptr, 0, 0, 0, 0);
    // Several calls above name c as output with an input missing. Since 0.5 is not a whole number
    // of 255ths, even writing c's own colour back through bytes would change it and be noticed.
    EXPECT_EQ(c.red, 0.5);
}

} // namespace
