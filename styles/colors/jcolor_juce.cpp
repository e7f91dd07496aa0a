/*
** styles/colors/jcolor_juce.cpp
** Named interface colours as toolkit colours. The channels are truncated,
** not rounded, so that a toolkit component and a context painting the
** same name agree with the colours older components were tuned against.
*/
#include "styles/colors/jcolor_juce.h"

#include "styles/colors/jcolor.h"

namespace {

// Theme files are not clamped when read: a value past 0..1 (or not a
// number) is pinned here rather than wrapped round.
juce::uint8 byte(double v) {
    v *= 255.0;
    return !(v > 0) ? 0 : v >= 255.0 ? 255 : juce::uint8(v);
}

float fraction(double v) { return !(v > 0) ? 0.0f : v >= 1.0 ? 1.0f : float(v); }

juce::Colour to_juce(const jrgba &c) {
    return juce::Colour::fromRGBA(byte(c.red), byte(c.green), byte(c.blue), 255)
        .withAlpha(fraction(c.alpha));
}

} // namespace

void jcolor_getjucecolors(symbol *name, juce::Colour &on, juce::Colour &off) {
    const t_jcolor *c = jcolor_lookup(name);
    if (!c)
        return;
    on = to_juce(c->oncolor);
    if (!(c->flags & 1))
        off = to_juce(c->offcolor);
}

void jcolor_getjucecolor(symbol *name, juce::Colour &color) {
    if (const t_jcolor *c = jcolor_lookup(name))
        color = to_juce(c->oncolor);
}
