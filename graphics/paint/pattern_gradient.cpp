/*
** graphics/paint/pattern_gradient.cpp
** Linear and radial gradient patterns over the toolkit's gradient. The
** toolkit needs two stops or more, the first at 0, and distinct end
** points; a gradient short of that (stops still being added, a fill rect
** of no size) paints as the colours it has: nothing without stops, its
** colour with one, its last colour when its ends meet.
*/
#include "core/utilities/c_edge.h"
#include "graphics/color/color_convert.h"
#include "graphics/paint/paint.h"
#include "graphics/paint/pattern_record.h"

namespace {

qor::PatternGradient *gradient_of(t_jpattern *pattern) {
    const int type = pattern ? pattern->getType() : -1;
    return type == qor::PATTERN_LINEAR || type == qor::PATTERN_RADIAL
               ? static_cast<qor::PatternGradient *>(pattern)
               : nullptr;
}

// The toolkit's stop at 0 replaces its first stop, wherever that is:
// a stop at 0 added after later ones goes in front of them instead.
void add_stop(juce::ColourGradient &g, double offset, juce::Colour colour) {
    if (offset > 0.0 || g.getNumColours() == 0 || g.getColourPosition(0) <= 0.0) {
        g.addColour(offset, colour);
        return;
    }
    juce::ColourGradient front(g);
    front.clearColours();
    front.addColour(0.0, colour);
    for (int i = 0; i < g.getNumColours(); i++)
        front.addColour(g.getColourPosition(i), g.getColour(i));
    g = std::move(front);
}

// The gradient with its first colour also at 0, where the toolkit
// expects a stop: before its first stop a gradient shows that colour.
juce::ColourGradient padded(const juce::ColourGradient &g) {
    juce::ColourGradient copy(g);
    if (copy.getNumColours() > 0 && copy.getColourPosition(0) > 0.0)
        add_stop(copy, 0.0, copy.getColour(0));
    return copy;
}

// A plain colour stands for a gradient the toolkit cannot draw.
bool drawable(const juce::ColourGradient &g) {
    return g.getNumColours() >= 2 && g.point1 != g.point2;
}

juce::Colour stand_in(const juce::ColourGradient &g) {
    const int n = g.getNumColours();
    return n > 0 ? g.getColour(n - 1) : juce::Colours::transparentBlack;
}

} // namespace

namespace qor {

PatternGradient::PatternGradient(juce::Point<float> p1, juce::Point<float> p2, bool radial)
    : _jpattern(PATTERN_EXTEND_PAD) {
    gradient.point1 = p1;
    gradient.point2 = p2;
    gradient.isRadial = radial;
}

const juce::FillType &PatternGradient::getFillType(const juce::AffineTransform &transform,
                                                   float a) {
    if (const juce::FillType *same = kept(transform, a))
        return *same;
    juce::FillType built(stand_in(gradient));
    if (drawable(gradient)) {
        built = juce::FillType(padded(gradient));
        built.transform = fill_transform_for(transform);
    }
    fill_fade(built, a);
    return keep(std::move(built), transform, a);
}

} // namespace qor

extern "C" {

t_jpattern *jgraphics_pattern_create_linear(double x1, double y1, double x2, double y2) {
    return qor::edge(nullptr, [&]() -> t_jpattern * {
        return new qor::PatternGradient({float(x1), float(y1)}, {float(x2), float(y2)}, false);
    });
}

t_jpattern *jgraphics_pattern_create_radial(double x1, double y1, double radius1, double x2,
                                            double y2, double radius2) {
    return qor::edge(nullptr, [&]() -> t_jpattern * {
        auto *g = new qor::PatternGradient({float(x1), float(y1)}, {float(x2), float(y2)}, true);
        g->radius1 = radius1;
        g->radius2 = radius2;
        return g;
    });
}

void jgraphics_pattern_add_color_stop_rgba(t_jpattern *pattern, double offset, double red,
                                           double green, double blue, double alpha) {
    qor::PatternGradient *g = gradient_of(pattern);
    if (!g)
        return;
    qor::edge([&] {
        add_stop(g->gradient, juce::jlimit(0.0, 1.0, offset),
                 juce_color_from_doubles(red, green, blue, alpha));
        g->clearFillType();
    });
}

void jgraphics_pattern_add_color_for_proportion(t_jpattern *pattern, double proportion) {
    qor::PatternGradient *g = gradient_of(pattern);
    // A gradient without stops has no colour at its middle to repeat.
    if (!g || g->gradient.getNumColours() == 0)
        return;
    qor::edge([&] {
        const juce::Colour middle = padded(g->gradient).getColourAtPosition(0.5);
        add_stop(g->gradient, juce::jlimit(0.0, 1.0, proportion), middle);
        g->clearFillType();
    });
}

} // extern "C"
