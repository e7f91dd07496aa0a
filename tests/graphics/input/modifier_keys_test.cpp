// The toolkit's modifier keys as the program's modifier bits, read by
// the toolkit's flag values.
#include "graphics/input/modifier_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(ModifierKeys, EachToolkitFlagBecomesItsBit) {
    const struct {
        int juce_flags;
        qlong extra, bits;
    } cases[] = {
        {0, 0, 0},
        {8, 0, 1},            // command
        {1, 0, 2},            // shift
        {2, 0, 4 | 128},      // control: also a context click
        {4, 0, 8},            // option
        {16, 0, 16},          // left button
        {32, 0, 32 | 128},    // right button: also a context click
        {64, 0, 64},          // middle button
        {128, 0, 256},        // the toolkit's further flag
        {1 | 16, 1, 2 | 16 | 512},
        {1 | 2 | 4 | 8, 0, 1 | 2 | 4 | 8 | 128},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qor_modifiers_from_juce_modifier_keys(juce::ModifierKeys(c.juce_flags), c.extra),
                  c.bits)
            << c.juce_flags << " " << c.extra;
}

} // namespace
