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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// jgraphics_round, inline for the coordinates a screen can hold: the
// processor's conversion rounds to nearest with ties to even, as the
// library call does, without the call.
int round_pixel(float v) {
#if defined(__SSE2__)
    if (std::abs(v) < 1.0e8f)
        return _mm_cvtsd_si32(_mm_set_sd(double(v) + 1.5e-8));
#endif
    return jgraphics_round(v);
}

bool translates_only(const juce::AffineTransform &t) {
    return t.mat00 == 1.0f && t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat11 == 1.0f;
}

// Two user-space points in pixels. Most contexts only translate
// (offscreen drawing, a view's offset at zoom 1): adding the offsets gives
// exactly what the general mapping does, for less.
void to_pixels(const t_jgraphics *g, double x1, double y1, double x2, double y2,
               juce::Point<float> &a, juce::Point<float> &b) {
    const t_jgraphics_state *s = g->state;
    if (!translates_only(s->user) || !translates_only(s->base)) {
        a = qor::context_to_pixels(g, x1, y1);
        b = qor::context_to_pixels(g, x2, y2);
        return;
    }
    const double ux = s->user.mat02, uy = s->user.mat12;
    const float bx = s->base.mat02, by = s->base.mat12;
    a = {float(x1 + ux) + bx, float(y1 + uy) + by};
    b = {float(x2 + ux) + bx, float(y2 + uy) + by};
}

// The whole-pixel rect between the two mapped and rounded corners.
juce::Rectangle<int> pixel_rect(const t_jgraphics *g, double x, double y, double width,
                                double height) {
    juce::Point<float> a, b;
    to_pixels(g, x, y, x + width, y + height, a, b);
    const int left = round_pixel(a.x), top = round_pixel(a.y);
    return {left, top, round_pixel(b.x) - left, round_pixel(b.y) - top};
}

// A line width in pixels: how far the mapped (x + w, y + w) lies across
// from the mapped (x, y).
float pixel_width(const t_jgraphics *g, double x, double y, double width) {
    juce::Point<float> a, b;
    to_pixels(g, x, y, x + width, y + width, a, b);
    return std::abs(b.x - a.x);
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

void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double width, double height,
                                   double linewidth) {
    if (!g || !(width > 0 && height > 0))
        return;
    qor::edge([&] {
        juce::Graphics &out = qor::context_graphics(g);
        out.setColour(g->state->colour);
        out.drawRect(pixel_rect(g, x, y, width, height),
                     round_pixel(pixel_width(g, x, y, linewidth)));
    });
}

void jgraphics_line_draw_fast(t_jgraphics *g, double x1, double y1, double x2, double y2,
                              double linewidth) {
    if (!g)
        return;
    qor::edge([&] {
        juce::Graphics &out = qor::context_graphics(g);
        juce::Point<float> a, b;
        to_pixels(g, x1, y1, x2, y2, a, b);
        out.setColour(g->state->colour);
        out.drawLine({a, b}, pixel_width(g, x1, y1, linewidth));
    });
}

} // extern "C"
