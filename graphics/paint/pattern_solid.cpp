/*
** graphics/paint/pattern_solid.cpp
** Solid patterns: one colour, kept as given and converted when set; the
** fill always carries that colour and the alpha of the call.
*/
#include "core/utilities/c_edge.h"
#include "graphics/color/color_convert.h"
#include "graphics/paint/paint.h"
#include "graphics/paint/pattern_record.h"

namespace qor {

void PatternSolid::set(double r, double g, double b, double a) {
    red = r, green = g, blue = b, alpha = a;
    colour = juce_color_from_doubles(r, g, b, a);
    clearFillType();
}

const juce::FillType &PatternSolid::getFillType(const juce::AffineTransform &, float a) {
    // Building a colour fill costs less than checking a kept one.
    if (!fill)
        fill.emplace();
    fill->setColour(colour);
    fill_fade(*fill, a);
    fill_alpha = a;
    return *fill;
}

} // namespace qor

extern "C" t_jpattern *jgraphics_pattern_create_rgba(double red, double green, double blue,
                                                     double alpha) {
    return qor::edge(
        nullptr, [&]() -> t_jpattern * { return new qor::PatternSolid(red, green, blue, alpha); });
}
