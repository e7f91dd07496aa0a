/*
** graphics/path/path_rounded.cpp
** Rounded rectangles and speech bubbles. Each outline is built apart in
** its own coordinates, clockwise from the top-left, and appended through
** the user matrix. Corners are quarter ellipses joined to the previous
** point by a straight line.
*/
#include "graphics/context/context_record.h"
#include "core/utilities/c_edge.h"

#include <algorithm>

namespace {

using juce::Path;

constexpr float pi = juce::MathConstants<float>::pi;
// The toolkit counts clockwise from twelve o'clock.
constexpr float twelve = 0, three = pi / 2, six = pi, nine = 3 * pi / 2, twelve_again = 2 * pi;

void corner(Path &p, float x, float y, float w, float h, float from, float to) {
    // The box is that of the whole ellipse, and the two angles pick the quarter to draw. The false
    // keeps the arc in the current subpath.
    p.addArc(x, y, w, h, from, to, false);
}

Path rounded_rect(float x, float y, float w, float h, float ow, float oh) {
    // ow and oh are full corner diameters, not radii. A width of 10 with an oval of 30 gives ow
    // 10, so the two top corners meet in the middle. The inner max keeps the clamp's upper bound
    // from falling below its lower one.
    ow = std::clamp(ow, 0.0f, std::max(w, 0.0f));
    oh = std::clamp(oh, 0.0f, std::max(h, 0.0f));
    const bool corners = ow > 0 && oh > 0;
    if (!corners)
        ow = oh = 0; // a plain rectangle: no corner is half cut
    Path p;
    // For a 100 by 40 rect at (0, 0) with a 20 by 10 oval, the outline starts at (0, 5), arcs to
    // (10, 0) and runs on to (90, 0).
    p.startNewSubPath(x, y + oh / 2);
    if (corners)
        corner(p, x, y, ow, oh, nine, twelve_again);
    // When the corners take up the full width there is no straight part, and the next arc starts
    // where the last one ended.
    if (w - ow > 0)
        p.lineTo(x + w - ow / 2, y);
    if (corners)
        corner(p, x + w - ow, y, ow, oh, twelve, three);
    if (h - oh > 0)
        p.lineTo(x + w, y + h - oh / 2);
    if (corners)
        corner(p, x + w - ow, y + h - oh, ow, oh, three, six);
    if (w - ow > 0)
        p.lineTo(x + ow / 2, y + h);
    if (corners)
        corner(p, x, y + h - oh, ow, oh, six, nine);
    // The close draws the left edge, from the end of the bottom-left corner up to the start.
    p.closeSubPath();
    return p;
}

// side is 0 for top, 1 for left, 2 for bottom and 3 for right; another value gives a bubble
// without a pointer. r is a radius, and tip is in the same coordinates as the body, not relative
// to it.
struct Bubble {
    float x, y, w, h, r;
    juce::Point<float> tip;
    int side;
    float position, width;

    // The pointer's base on `side`, if it has one: offset s after the
    // corner and width b along the side's straight part.
    bool pointer(int on, float &s, float &b) const {
        // s and b are left unset here, so they may be read only after a true answer.
        if (side != on)
            return false;
        const float straight = (on == 0 || on == 2) ? w - 2 * r : h - 2 * r;
        b = std::max(0.0f, std::min(width, straight));
        // position is a fraction of the free room: 0 puts the base against the left or top corner,
        // 1 against the other. With w 100, r 10, width 20 and position 0.5, the straight part is
        // 80, b is 20 and s is 30, so the base runs from x + 40 to x + 60.
        s = std::max(0.0f, (straight - b) * position);
        return true;
    }

    Path outline() const {
        const float d = 2 * r;
        float s, b;
        Path p;
        p.startNewSubPath(x + r, y);
        if (pointer(0, s, b))
            tip_from(p, {x + r + s, y}, {x + r + s + b, y});
        p.lineTo(x + w - r, y);
        // With no radius the side lines already meet at the corner point.
        if (r > 0)
            corner(p, x + w - d, y, d, d, twelve, three);
        if (pointer(3, s, b))
            tip_from(p, {x + w, y + r + s}, {x + w, y + r + s + b});
        p.lineTo(x + w, y + h - r);
        if (r > 0)
            corner(p, x + w - d, y + h - d, d, d, three, six);
        // The bottom and left sides are walked backwards, so the far end of the base comes first;
        // the other order would make the outline cross itself.
        if (pointer(2, s, b))
            tip_from(p, {x + r + s + b, y + h}, {x + r + s, y + h});
        p.lineTo(x + r, y + h);
        if (r > 0)
            corner(p, x, y + h - d, d, d, six, nine);
        if (pointer(1, s, b))
            tip_from(p, {x, y + r + s + b}, {x, y + r + s});
        p.lineTo(x, y + r);
        if (r > 0)
            corner(p, x, y, d, d, nine, twelve_again);
        p.closeSubPath();
        return p;
    }

    void tip_from(Path &p, juce::Point<float> base1, juce::Point<float> base2) const {
        p.lineTo(base1);
        p.lineTo(tip);
        p.lineTo(base2);
    }
};

} // namespace

extern "C" {

void jgraphics_rectangle_rounded(t_jgraphics *g, double x, double y, double width, double height,
                                 double ovalwidth, double ovalheight) {
    if (!g)
        return;
    qor::edge([&] {
        const Path outline = rounded_rect(float(x), float(y), float(width), float(height),
                                          float(ovalwidth), float(ovalheight));
        g->path.addPath(outline, g->state->user);
    });
}

void jgraphics_bubble(t_jgraphics *g, double bodyx, double bodyy, double bodywidth,
                      double bodyheight, double cornersize, double tipx, double tipy,
                      int32_t side, double position, double width) {
    // Written as negated comparisons so that a NaN size is turned away too.
    if (!g || !(bodywidth > 1) || !(bodyheight > 1))
        return;
    // Held to half the shorter side so that no straight part turns negative: a 40 by 20 body with
    // cornersize 15 gets r 10.
    const double r = std::max(0.0, std::min({cornersize, bodywidth / 2, bodyheight / 2}));
    const Bubble bubble{float(bodyx),    float(bodyy), float(bodywidth), float(bodyheight),
                        float(r),        {float(tipx), float(tipy)},     int(side),
                        float(position), float(width)};
    qor::edge([&] { g->path.addPath(bubble.outline(), g->state->user); });
}

} // extern "C"
