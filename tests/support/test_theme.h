#pragma once
// Theme colours set to numbers a test states, so that the pixels a test
// expects come from its own table and not from the code under test, and
// the colour comparison with a tolerance the drawing tests share.

#include "styles/colors/jcolor.h"
#include "support/boot.h"

#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace qor::test {

struct ThemeColour {
    const char *name;
    juce::uint8 r, g, b;
};

template <std::size_t N>
juce::Colour theme_colour_in(const ThemeColour (&table)[N], const char *name) {
    for (const ThemeColour &c : table)
        if (!std::strcmp(c.name, name))
            return juce::Colour(c.r, c.g, c.b);
    ADD_FAILURE() << "no test colour " << name;
    return {};
}

// Channels are stored so that times 255, truncated, they give the byte.
template <std::size_t N> void install_theme(const ThemeColour (&table)[N]) {
    boot();
    jcolor_clear();
    auto channel = [](juce::uint8 v) { return (v + 0.5) / 255.0; };
    for (const ThemeColour &c : table) {
        const jrgba rgba = {channel(c.r), channel(c.g), channel(c.b), 1.0};
        jcolor_new(gensym(c.name), &rgba, &rgba, 1, nullptr, nullptr);
    }
}

// Colours equal within `tolerance` in each channel and in alpha.
inline ::testing::AssertionResult near(juce::Colour got, juce::Colour want, int tolerance = 2) {
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(got.getRed(), want.getRed()) || off(got.getGreen(), want.getGreen()) ||
        off(got.getBlue(), want.getBlue()) || off(got.getAlpha(), want.getAlpha()))
        return ::testing::AssertionFailure()
               << "got " << got.toDisplayString(true) << ", want " << want.toDisplayString(true);
    return ::testing::AssertionSuccess();
}

// Colours equal within `tolerance` in red, green and blue; alpha is not
// compared, for pixels read back from a window are always opaque.
inline bool near_rgb(juce::Colour got, juce::Colour want, int tolerance) {
    auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    return close(got.getRed(), want.getRed()) && close(got.getGreen(), want.getGreen()) &&
           close(got.getBlue(), want.getBlue());
}

} // namespace qor::test
