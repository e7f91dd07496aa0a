/*
** graphics/paint/painting.cpp
** Filling, stroking and painting the current path with the source. The
** path is in path space and the base transform takes it to pixels; the
** source's fill is built for its own matrix followed by that transform.
*/
#include "core/utilities/c_edge.h"
#include "graphics/context/context_record.h"
#include "graphics/paint/paint.h"
#include "graphics/paint/pattern_record.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// How much a transform stretches lengths: the image of a unit diagonal.
float scale_factor(const juce::AffineTransform &t) {
    if (t.isIdentity())
        return 1.0f;
    float x0 = 0, y0 = 0, x1 = 0.70710677f, y1 = 0.70710677f;
    t.transformPoint(x0, y0);
    t.transformPoint(x1, y1);
    return std::hypot(x1 - x0, y1 - y0);
}

// Without a source the toolkit's present fill paints.
void use_source(const t_jgraphics *g, juce::Graphics &out, double alpha) {
    const t_jgraphics_state *s = g->state;
    if (s->source)
        out.setFillType(s->source->getFillType(s->source_matrix.followedBy(s->base),
                                               float(std::max(alpha, 0.0))));
}

// The corners of a path that is one axis-aligned rectangle, in order
// (four or five points, the fifth back at the first, then closed); false
// for any other path.
bool one_rectangle(const juce::Path &path, juce::Point<float> (&corner)[4]) {
    juce::Path::Iterator it(path);
    int points = 0;
    bool closed = false;
    while (it.next()) {
        using E = juce::Path::Iterator::PathElementType;
        const bool first = it.elementType == E::startNewSubPath;
        if (closed || (first != (points == 0)) ||
            (it.elementType != E::lineTo && !first && it.elementType != E::closePath))
            return false;
        if (it.elementType == E::closePath) {
            closed = true;
            continue;
        }
        const juce::Point<float> p(it.x1, it.y1);
        if (points == 4 && p == corner[0]) {
            ++points;
            continue;
        }
        if (points >= 4)
            return false;
        corner[points++] = p;
    }
    if (points < 4)
        return false;
    const bool across_first = corner[0].y == corner[1].y;
    for (int i = 0; i < 4; i++) {
        const juce::Point<float> &a = corner[i], &b = corner[(i + 1) % 4];
        if ((i % 2 == 0) == across_first ? a.y != b.y : a.x != b.x)
            return false;
    }
    return true;
}

bool whole(float v) { return v == std::floor(v) && std::abs(v) < 1.0e8f; }

// A path of one rectangle whose edges land on whole pixels fills exactly
// the pixels inside it: filling the integer rect gives them without
// tracing an outline (boxes fill rects more than anything else).
bool whole_pixel_rect(const juce::Path &path, const juce::AffineTransform &base,
                      juce::Rectangle<int> &out) {
    juce::Point<float> corner[4];
    if (base.mat01 != 0.0f || base.mat10 != 0.0f || !one_rectangle(path, corner))
        return false;
    const juce::Point<float> a = corner[0].transformedBy(base), b = corner[2].transformedBy(base);
    if (!whole(a.x) || !whole(a.y) || !whole(b.x) || !whole(b.y))
        return false;
    out =
        juce::Rectangle<int>::leftTopRightBottom(int(std::min(a.x, b.x)), int(std::min(a.y, b.y)),
                                                 int(std::max(a.x, b.x)), int(std::max(a.y, b.y)));
    return true;
}

// The toolkit fills in fixed point: a shape reaching past about 2^22
// pixels from the image, or holding a number that is not finite, would
// overflow its integers. A document may put a box or a line there; such
// a shape is not drawn (no screen shows any of it anyway).
bool drawable(const juce::Path &path, const juce::AffineTransform &t, float extra = 0) {
    constexpr float limit = 4194304.0f; // 2^22
    // The path's own bounds pass over a point that is not a number.
    juce::Path::Iterator it(path);
    while (it.next()) {
        const float points[] = {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3};
        const int used = it.elementType == it.cubicTo         ? 6
                         : it.elementType == it.quadraticTo   ? 4
                         : it.elementType == it.closePath     ? 0
                                                              : 2;
        for (int i = 0; i < used; i++)
            if (!std::isfinite(points[i]))
                return false;
    }
    const juce::Rectangle<float> r = path.getBoundsTransformed(t).expanded(extra);
    const float edges[] = {r.getX(), r.getY(), r.getRight(), r.getBottom()};
    for (float e : edges)
        if (!std::isfinite(e) || std::fabs(e) > limit)
            return false;
    return true;
}

void set_winding(t_jgraphics *g) { g->path.setUsingNonZeroWinding(g->state->fill_rule == 0); }

juce::PathStrokeType stroke_type(const t_jgraphics_state *s, float width) {
    using PST = juce::PathStrokeType;
    const PST::JointStyle join = s->line_join == 0   ? PST::mitered
                                 : s->line_join == 1 ? PST::curved
                                                     : PST::beveled;
    const PST::EndCapStyle cap = s->line_cap == 0   ? PST::butt
                                 : s->line_cap == 1 ? PST::rounded
                                                    : PST::square;
    return PST(width, join, cap);
}

// The dash lengths scaled by f, or empty when they would never advance
// along the path (none positive): such a pattern strokes solid.
std::vector<float> scaled_dashes(const t_jgraphics_state *s, float f) {
    std::vector<float> dashes;
    const int count = std::min<int>(s->dash_count, int(s->dashes.size()));
    float period = 0;
    for (int i = 0; i < count; i++) {
        const float length = s->dashes[size_t(i)] * f;
        dashes.push_back(std::isfinite(length) && length > 0 ? length : 0.0f);
        period += dashes.back();
    }
    if (!(period > 0) || !std::isfinite(period))
        dashes.clear();
    return dashes;
}

void stroke_solid(t_jgraphics *g, juce::Graphics &out, double alpha) {
    const t_jgraphics_state *s = g->state;
    const float width = float(s->line_width) * scale_factor(s->user.followedBy(s->base));
    set_winding(g);
    use_source(g, out, alpha);
    out.strokePath(g->path, stroke_type(s, width), s->base);
}

// Dashes are laid out in path space, so they follow the user matrix; the
// outline then goes through the base transform like any fill.
void stroke_dashed(t_jgraphics *g, juce::Graphics &out, double alpha,
                   const std::vector<float> &dashes, float f) {
    const t_jgraphics_state *s = g->state;
    juce::Path outline;
    stroke_type(s, float(s->line_width) * f)
        .createDashedStroke(outline, g->path, dashes.data(), int(dashes.size()), {},
                            std::max(1.0f, scale_factor(s->base)));
    use_source(g, out, alpha);
    out.fillPath(outline, s->base);
}

} // namespace

extern "C" {

void jgraphics_fill_preserve_with_alpha(t_jgraphics *g, double alpha) {
    if (!g)
        return;
    qor::edge([&] {
        juce::Graphics &out = qor::context_graphics(g);
        if (!drawable(g->path, g->state->base))
            return;
        set_winding(g);
        use_source(g, out, alpha);
        juce::Rectangle<int> pixels;
        if (whole_pixel_rect(g->path, g->state->base, pixels))
            out.fillRect(pixels);
        else
            out.fillPath(g->path, g->state->base);
    });
}

void jgraphics_fill_with_alpha(t_jgraphics *g, double alpha) {
    if (!g)
        return;
    jgraphics_fill_preserve_with_alpha(g, alpha);
    g->path.clear();
}

void jgraphics_fill_preserve(t_jgraphics *g) { jgraphics_fill_preserve_with_alpha(g, 1.0); }

void jgraphics_fill(t_jgraphics *g) { jgraphics_fill_with_alpha(g, 1.0); }

void jgraphics_stroke_preserve_with_alpha(t_jgraphics *g, double alpha) {
    if (!g)
        return;
    qor::edge([&] {
        juce::Graphics &out = qor::context_graphics(g);
        const t_jgraphics_state *s = g->state;
        const float f = scale_factor(s->user);
        // Before dashing too: dashes along a far-reaching path never end.
        const float width = float(s->line_width) * scale_factor(s->user.followedBy(s->base));
        if (!drawable(g->path, s->base, std::fabs(width)))
            return;
        const std::vector<float> dashes =
            s->dash_count < 1 ? std::vector<float>() : scaled_dashes(s, f);
        if (dashes.empty())
            stroke_solid(g, out, alpha);
        else
            stroke_dashed(g, out, alpha, dashes, f);
    });
}

void jgraphics_stroke_with_alpha(t_jgraphics *g, double alpha) {
    if (!g)
        return;
    jgraphics_stroke_preserve_with_alpha(g, alpha);
    g->path.clear();
}

void jgraphics_stroke_preserve(t_jgraphics *g) { jgraphics_stroke_preserve_with_alpha(g, 1.0); }

void jgraphics_stroke(t_jgraphics *g) { jgraphics_stroke_with_alpha(g, 1.0); }

void jgraphics_paint_with_alpha(t_jgraphics *g, double alpha) {
    if (!g)
        return;
    qor::edge([&] {
        juce::Graphics &out = qor::context_graphics(g);
        use_source(g, out, alpha);
        out.fillAll();
    });
}

void jgraphics_paint(t_jgraphics *g) { jgraphics_paint_with_alpha(g, 1.0); }

} // extern "C"
