/*
** graphics/lookandfeel/theme_colour.cpp
** Named interface colours of the current theme as toolkit colours.
*/
#include "graphics/lookandfeel/theme_colour.h"

#include "qor/colors.h"
#include "qor/symbol.h"

namespace {

// Theme files are not clamped when read: a value past 0..1 (or not a
// number) is pinned here rather than wrapped round.
juce::uint8 channel(double v) {
    v *= 255.0;
    return !(v > 0) ? 0 : v >= 255.0 ? 255 : juce::uint8(v);
}

float fraction(double v) { return !(v > 0) ? 0.0f : v >= 1.0 ? 1.0f : float(v); }

} // namespace

namespace qor {

juce::Colour theme_colour(const char *name) {
    jrgba c = {0, 0, 0, 0};
    if (jcolor_getcolor(gensym(name), &c, nullptr) != QERR_NONE)
        return {};
    return juce::Colour(channel(c.red), channel(c.green), channel(c.blue)).withAlpha(fraction(c.alpha));
}

jrgba theme_jrgba(const char *name, jrgba missing) {
    jcolor_getcolor(gensym(name), &missing, nullptr);
    return missing;
}

} // namespace qor
