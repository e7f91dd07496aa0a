/*
** graphics/color/color_convert.cpp
** The one rounding rule of pixel values, and colours to and from the
** toolkit's 32-bit colour by it, so that every caller that turns a
** jrgba into bytes gets the same bytes.
*/
#include "graphics/color/color_convert.h"

#include <cassert>
#include <climits>
#include <cmath>

namespace {

// fmax/fmin answer the number when the other side is NaN, so NaN clamps to 0.
double unit(double v) { return std::fmin(std::fmax(v, 0.0), 1.0); }

juce::uint8 channel(double v) { return juce::uint8(jgraphics_round(unit(v) * 255.0)); }

} // namespace

extern "C" int jgraphics_round(double value) {
    // The nudge makes exact halves round upwards under the ties-to-even
    // mode: 2.5 -> 3, -2.5 -> -2.
    const double r = std::nearbyint(value + 1.5e-8);
    if (std::isnan(r))
        return 0;
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

extern "C" void jgraphics_clip_rgba(jrgba *color) {
    if (!color)
        return;
    color->red = unit(color->red);
    color->green = unit(color->green);
    color->blue = unit(color->blue);
    color->alpha = unit(color->alpha);
}

juce::Colour juce_color_from_doubles(double red, double green, double blue, double alpha) {
    return juce::Colour(channel(red), channel(green), channel(blue), channel(alpha));
}

juce::Colour juce_color_from_jrgba(const jrgba *color) {
    assert(color);
    return juce_color_from_doubles(color->red, color->green, color->blue, color->alpha);
}

jrgba jrgba_from_juce_color(juce::Colour colour) {
    return {colour.getRed() / 255.0, colour.getGreen() / 255.0, colour.getBlue() / 255.0,
            colour.getAlpha() / 255.0};
}
