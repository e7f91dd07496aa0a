// Named colours as toolkit colours: channels times 255 truncated, alpha as
// a fraction, the second colour only for a colour that has one, and both
// outputs left for an unknown name.
#include "styles/colors/jcolor.h"
#include "styles/colors/jcolor_juce.h"
#include "support/boot.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

namespace qor::test {
namespace {

// Defines named colours from floating-point channels and compares what the conversion to toolkit
// colours returns. The colour table is cleared around each test, so ids from one test are unknown
// in the next.
class JuceColours : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        jcolor_clear();
    }
    void TearDown() override { jcolor_clear(); }
};

TEST_F(JuceColours, ChannelsAreTruncatedAndPinned) {
    // Colour channels drop the fraction: 0.5 * 255 = 127.5 gives 127, and 0.999 * 255 = 254.745
    // gives 254. Alpha is rounded instead, so 0.5 gives 128. Values outside 0 to 1 are pinned, so
    // -0.25 gives 0 and 1.5 gives 255.
    struct Row {
        jrgba in;
        juce::uint8 r, g, b, a;
    } rows[] = {
        {{1.0, 0.0, 0.5, 1.0}, 255, 0, 127, 255},
        {{0.999, 0.004, 0.996, 0.5}, 254, 1, 253, 128},
        {{1.5, -0.25, 2.0, 3.0}, 255, 0, 255, 255},
    };
    for (const Row &row : rows) {
        jcolor_new(gensym("jj_one"), &row.in, &row.in, 1, nullptr, nullptr);
        juce::Colour c = juce::Colours::transparentBlack;
        jcolor_getjucecolor(gensym("jj_one"), c);
        EXPECT_EQ(c.getRed(), row.r) << row.in.red;
        EXPECT_EQ(c.getGreen(), row.g) << row.in.green;
        EXPECT_EQ(c.getBlue(), row.b) << row.in.blue;
        EXPECT_EQ(c.getAlpha(), row.a) << row.in.alpha;
    }
}

TEST_F(JuceColours, TheSecondColourOnlyWhenThereIsOne) {
    const jrgba on = {1, 0, 0, 1}, off = {0, 0, 1, 1};
    jcolor_new(gensym("jj_pair"), &on, &off, 0, nullptr, nullptr);
    // An off colour is passed here too, yet the flag 1 makes the colour single: the flag decides,
    // not the pointer.
    jcolor_new(gensym("jj_single"), &on, &off, 1, nullptr, nullptr);
    const juce::Colour mark = juce::Colours::green;
    juce::Colour first = mark, second = mark;
    jcolor_getjucecolors(gensym("jj_pair"), first, second);
    EXPECT_EQ(first, juce::Colour(255, 0, 0));
    EXPECT_EQ(second, juce::Colour(0, 0, 255));
    // Both outputs go back to green, so a value left by the previous call cannot pass for a new
    // one.
    first = second = mark;
    jcolor_getjucecolors(gensym("jj_single"), first, second);
    EXPECT_EQ(first, juce::Colour(255, 0, 0));
    EXPECT_EQ(second, mark) << "a single colour leaves the second output";
    first = second = mark;
    jcolor_getjucecolors(gensym("jj_unknown"), first, second);
    jcolor_getjucecolor(gensym("jj_unknown"), first);
    EXPECT_EQ(first, mark);
    EXPECT_EQ(second, mark);
}

} // namespace
} // namespace qor::test
