/*
** graphics/paint/fast_drawing.cpp
** The fast calls, for boxes that repaint often: whole-pixel rects and
** plain lines in the current colour, with no path and no pattern. Only
** two points are mapped, so a rotated user matrix is not followed.
*/
#include "core/utilities/c_edge.h"
#include "graphics/context/context_record.h"
#include "graphics/paint/paint.h"

#include <cmath>

namespace {

// The whole-pixel rect between the two mapped and rounded corners.
juce::Rectangle<int> pixel_rect(const t_jgraphics *g, double x, double y, double width,
                                double height) {
    const juce::Point<float> a = qor::context_to_pixels(g, x, y);
    const juce::Point<float> b = qor::context_to_pixels(g, x + width, y + height);
    const int left = jgraphics_round(a.x), top = jgraphics_round(a.y);
    return {left, top, jgraphics_round(b.x) - left, jgraphics_round(b.y) - top};
}

// A line width in pixels: how far the mapped (x + w, y + w) lies across
// from the mapped (x, y).
float pixel_width(const t_jgraphics *g, double x, double y, double width) {
    return std::abs(qor::context_to_pixels(g, x + width, y + width).x -
                    qor::context_to_pixels(g, x, y).x);
}

} // namespace

extern "C" {

void jgraphics_rectangle_fill_fast(t_jgraphics *g, double x, double y, double width,
                                   double height) {
    if (!g || !(width > 0 && height > 0))
        return;
    qor::edge([&] {
        juce::Graphics &out = qor::context_graphics(g);
        out.setColour(g->state->colour);
        out.fillRect(pixel_rect(g, x, y, width, height));
    });
}

void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double width,
                                   double height, double linewidth) {
    if (!g || !(width > 0 && height > 0))
        return;
    qor::edge([&] {
        juce::Graphics &out = qor::context_graphics(g);
        out.setColour(g->state->colour);
        out.drawRect(pixel_rect(g, x, y, width, height),
                     jgraphics_round(pixel_width(g, x, y, linewidth)));
    });
}

void jgraphics_line_draw_fast(t_jgraphics *g, double x1, double y1, double x2, double y2,
                              double linewidth) {
    if (!g)
        return;
    qor::edge([&] {
        juce::Graphics &out = qor::context_graphics(g);
        const juce::Point<float> a = qor::context_to_pixels(g, x1, y1);
        const juce::Point<float> b = qor::context_to_pixels(g, x2, y2);
        out.setColour(g->state->colour);
        out.drawLine({a, b}, pixel_width(g, x1, y1, linewidth));
    });
}

} // extern "C"
