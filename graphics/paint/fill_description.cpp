/*
** graphics/paint/fill_description.cpp
** Fills from a style's fill description: a solid colour, or a two-colour
** linear gradient placed in the unit square of the filled rect, either
** between two points or by an angle. As a source for a context, or as a
** toolkit fill for components that paint with the toolkit directly.
*/
#include "core/utilities/c_edge.h"
#include "graphics/color/color_convert.h"
#include "graphics/paint/fill_dictionary.h"
#include "graphics/paint/paint.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MIDDLE = 0.5;

// The second colour: colour 1 scaled by the automatic-gradient factor
// (alpha kept) when there is one.
jrgba second_colour(const t_fillspec *fill) {
    const double k = fill->autogradient;
    if (k == 0)
        return fill->color2;
    const jrgba &c = fill->color1;
    return {c.red * k, c.green * k, c.blue * k, c.alpha};
}

// A numeric entry of the dictionary into *value; false when absent.
bool number_entry(dictionary *d, const char *key, double *value) {
    atom a;
    if (dictionary_getatom(d, gensym(key), &a) != QERR_NONE ||
        (atom_gettype(&a) != ATOM_LONG && atom_gettype(&a) != ATOM_FLOAT))
        return false;
    *value = atom_getfloat(&a);
    return true;
}

} // namespace

extern "C" {

void jgraphics_gradient_with_points(void *, const jrgba *color1, const jrgba *color2,
                                    const qrect *rect, t_jpattern **pattern, double x1, double y1,
                                    double x2, double y2, double proportion) {
    if (!pattern)
        return;
    *pattern = nullptr;
    if (!color1 || !color2 || !rect)
        return;
    const double w = rect->width, h = rect->height;
    t_jpattern *p = jgraphics_pattern_create_linear(x1 * w, y1 * h, x2 * w, y2 * h);
    if (!p)
        return;
    jgraphics_pattern_add_color_stop_rgba(p, 0, color1->red, color1->green, color1->blue,
                                          color1->alpha);
    jgraphics_pattern_add_color_stop_rgba(p, 1, color2->red, color2->green, color2->blue,
                                          color2->alpha);
    if (proportion != MIDDLE)
        jgraphics_pattern_add_color_for_proportion(p, juce::jlimit(0.0, 1.0, proportion));
    *pattern = p;
}

void jgraphics_gradient_setup(void *unused, const jrgba *color1, const jrgba *color2,
                              const qrect *rect, t_jpattern **pattern, double proportion,
                              double angle) {
    const double a = -std::fmod(angle, 360.0) / 360.0 * 2 * M_PI;
    jgraphics_gradient_with_points(unused, color1, color2, rect, pattern,
                                   std::cos(a - M_PI) / 2 + 0.5, std::sin(a - M_PI) / 2 + 0.5,
                                   std::cos(a) / 2 + 0.5, std::sin(a) / 2 + 0.5, proportion);
}

t_jpattern *jgraphics_setfill_fromfillspec(t_jgraphics *g, const t_fillspec *fill,
                                           const qrect *rect) {
    if (!fill)
        return nullptr;
    if (!fill->gradient) {
        if (g)
            jgraphics_set_source_jrgba(g, &fill->color);
        return nullptr;
    }
    if (!rect)
        return nullptr;
    const jrgba color2 = second_colour(fill);
    t_jpattern *pattern = nullptr;
    if (fill->points)
        jgraphics_gradient_with_points(nullptr, &fill->color1, &color2, rect, &pattern, fill->pt1.x,
                                       fill->pt1.y, fill->pt2.x, fill->pt2.y, fill->proportion);
    else
        jgraphics_gradient_setup(nullptr, &fill->color1, &color2, rect, &pattern, fill->proportion,
                                 fill->angle);
    if (g && pattern)
        jgraphics_set_source(g, pattern);
    return pattern;
}

} // extern "C"

namespace {

// The toolkit draws a gradient from a table of about three entries per
// pixel of its length, so ends a pixel apart (a hard edge, as the colour
// well's two halves) come out as one flat colour. Such a gradient is laid
// along the filled rect's size about its middle instead, its colours held
// at the old ends: it draws as the short one would.
juce::ColourGradient stretch_short_gradient(const juce::ColourGradient &g, double size,
                                           double &start, double &end) {
    const float length = g.point1.getDistanceFrom(g.point2);
    if (length >= 8.0f || size <= length)
        return g;
    const juce::Point<float> middle = (g.point1 + g.point2) * 0.5f;
    const juce::Point<float> along = (g.point2 - g.point1) * (float(size) / length * 0.5f);
    juce::ColourGradient laid(g.getColour(0), middle - along, g.getColour(1), middle + along, false);
    start = 0.5 - length / size * 0.5;
    end = 0.5 + length / size * 0.5;
    laid.addColour(start, g.getColour(0));
    laid.addColour(end, g.getColour(1));
    return laid;
}

} // namespace

void jgraphics_filltype_from_fillspec(const t_fillspec *fill, double x, double y, double width,
                                      double height, juce::FillType &out) {
    if (!fill)
        return;
    if (!fill->gradient) {
        out = juce::FillType(juce_color_from_jrgba(&fill->color));
        return;
    }
    const juce::Colour c1 = juce_color_from_jrgba(&fill->color1);
    const juce::Colour c2 = juce_color_from_jrgba(&fill->color2);
    juce::ColourGradient gradient(c1, float(x + fill->pt1.x * width), float(y + fill->pt1.y * height),
                                  c2, float(x + fill->pt2.x * width),
                                  float(y + fill->pt2.y * height), false);
    // Ends that meet leave the toolkit nothing to lay the colours along.
    if (gradient.point1 == gradient.point2) {
        out = juce::FillType(c2);
        return;
    }
    const juce::Colour middle = gradient.getColourAtPosition(MIDDLE);
    double start = 0, end = 1;
    juce::ColourGradient laid = stretch_short_gradient(gradient, std::max(width, height), start, end);
    if (fill->proportion != MIDDLE)
        laid.addColour(start + juce::jlimit(0.0, 1.0, fill->proportion) * (end - start), middle);
    out = juce::FillType(std::move(laid));
}

void jgraphics_filltype_from_dictionary(dictionary *d, double x, double y, double width,
                                        double height, juce::FillType &out) {
    t_fillspec fill{};
    fill.proportion = MIDDLE;
    fillspec_fromdictionary(d, &fill);
    if (d) {
        number_entry(d, "width", &width);
        number_entry(d, "height", &height);
    }
    jgraphics_filltype_from_fillspec(&fill, x, y, width, height, out);
}
