/*
** graphics/color/color_arithmetic.cpp
** Colour arithmetic done by the toolkit's colour, so that results step by
** 1/255 exactly as the same colours painted on screen would. Every output
** may be the same record as an input.
*/
#include "graphics/color/color_convert.h"

namespace {

// Colours come in as jrgba records, are clamped and rounded to the toolkit's 32-bit colour, worked
// on there and written back as bytes over 255. Even an amount of 0 can therefore change a stored
// value: 0.5 becomes 128 / 255. A null colour pointer makes a call do nothing.
juce::Colour toolkit(const jrgba *c) { return juce_color_from_jrgba(c); }

} // namespace

extern "C" {

void jgraphics_jrgba_set_brightness(jrgba *color, double amount) {
    if (!color)
        return;
    // One signed amount drives both directions: 0.5 brightens by 0.5 and -0.5 darkens by 0.5,
    // while 0 takes the darker branch and leaves the bytes alone.
    const juce::Colour c = toolkit(color);
    *color = jrgba_from_juce_color(amount > 0 ? c.brighter(float(amount)) : c.darker(float(-amount)));
}

void jgraphics_jrgba_brighter(jrgba *out, const jrgba *color, double amount) {
    if (out && color)
        *out = jrgba_from_juce_color(toolkit(color).brighter(float(amount)));
}

void jgraphics_jrgba_darker(jrgba *out, const jrgba *color, double amount) {
    if (out && color)
        *out = jrgba_from_juce_color(toolkit(color).darker(float(amount)));
}

void jgraphics_jrgba_contrasting(jrgba *out, const jrgba *color, double amount) {
    if (out && color)
        *out = jrgba_from_juce_color(toolkit(color).contrasting(float(amount)));
}

void jgraphics_jrgba_contrastwith(jrgba *out, const jrgba *color1, const jrgba *color2) {
    if (out && color1 && color2)
        *out = jrgba_from_juce_color(juce::Colour::contrasting(toolkit(color1), toolkit(color2)));
}

// The order matters: base is the lower layer, so a fully opaque overlay hides it.
void jgraphics_jrgba_overlay(jrgba *out, const jrgba *base, const jrgba *overlay) {
    if (out && base && overlay)
        *out = jrgba_from_juce_color(toolkit(base).overlaidWith(toolkit(overlay)));
}

// A proportion of 0 gives color1 and 1 gives color2, both after rounding to bytes.
void jgraphics_jrgba_interpolate(jrgba *out, const jrgba *color1, const jrgba *color2,
                                 double proportion) {
    if (out && color1 && color2)
        *out = jrgba_from_juce_color(
            toolkit(color1).interpolatedWith(toolkit(color2), float(proportion)));
}

void jgraphics_jrgba_gethsb(const jrgba *color, double *hue, double *saturation,
                            double *brightness) {
    if (!color)
        return;
    // The toolkit fills all three floats, so they land in locals first and a caller may pass null
    // for any part it does not want.
    float h = 0, s = 0, b = 0;
    toolkit(color).getHSB(h, s, b);
    if (hue)
        *hue = h;
    if (saturation)
        *saturation = s;
    if (brightness)
        *brightness = b;
}

void jgraphics_jrgba_fromhsb(jrgba *out, double hue, double saturation, double brightness,
                             double alpha) {
    if (out)
        *out = jrgba_from_juce_color(juce::Colour::fromHSV(float(hue), float(saturation),
                                                           float(brightness), float(alpha)));
}

} // extern "C"
