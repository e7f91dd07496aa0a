// A channel slider's text both ways in each number format, as tables:
// typed text to a byte value (before the slider snaps it to its step) and
// a byte value to the text shown.
#include "styles/colorpanel/jcolour_component_slider.h"
#include "styles/colorpanel/jcolour_selector.h"

#include <gtest/gtest.h>

namespace {

// Results are held between 0 and 255: the unit "1.5" would be 382.5 and gives 255, and hex "100"
// is 256 and gives 255 too. Fractions depend on the format: unit "0.5" stays 127.5, while bytes
// "12.9" drop to 12. The unreadable "x" gives 0, and so does "12" under the format numbers 0 and
// 4.
TEST(ChannelText, TypedTextBecomesAByteValueByFormat) {
    struct Case {
        int format;
        const char *typed;
        double value;
    };
    const Case cases[] = {
        {JColourSelector::formatUnit, "1.5", 255},   {JColourSelector::formatUnit, "-0.2", 0},
        {JColourSelector::formatUnit, "0.5", 127.5}, {JColourSelector::formatUnit, "1", 255},
        {JColourSelector::formatUnit, "x", 0},       {JColourSelector::formatBytes, "300", 255},
        {JColourSelector::formatBytes, "-4", 0},     {JColourSelector::formatBytes, "12.9", 12},
        {JColourSelector::formatHex, "FF", 255},     {JColourSelector::formatHex, "1a", 26},
        {JColourSelector::formatHex, "100", 255},    {JColourSelector::formatHex, "-5", 0},
        {JColourSelector::formatHex, "ffffffffffffffffffff", 255},
        {0, "12", 0},                                {4, "12", 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(JColourComponentSlider::valueFromText(c.format, c.typed), c.value)
            << "\"" << c.typed << "\" in format " << c.format;
}

// Units show two decimals, so 128 / 255 = 0.502 reads "0.50". Hex uses capitals and no leading
// zero, so 255 reads "FF" and 0 reads "0".
TEST(ChannelText, AByteValueIsShownByFormat) {
    struct Case {
        int format;
        double value;
        const char *shown;
    };
    const Case cases[] = {
        {JColourSelector::formatBytes, 16, "16"}, {JColourSelector::formatUnit, 255, "1.00"},
        {JColourSelector::formatUnit, 128, "0.50"}, {JColourSelector::formatHex, 255, "FF"},
        {JColourSelector::formatHex, 16, "10"},   {JColourSelector::formatHex, 0, "0"},
        {7, 5, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JColourComponentSlider::textFromValue(c.format, c.value), juce::String(c.shown))
            << c.value << " in format " << c.format;
}

} // namespace
