/*
** graphics/path/path_arcs.cpp
** Arcs and pie segments. Angles are radians from the positive x axis and
** run clockwise on screen; the toolkit counts from twelve o'clock, hence
** the quarter turn added to each. An arc is drawn in user space: under a
** user matrix the whole path is taken back to user space, the arc added,
** and the path mapped forward again, so a non-uniform scale turns a
** circle into an ellipse.
*/
#include "graphics/context/context_record.h"
#include "core/utilities/c_edge.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double two_pi = 2.0 * juce::MathConstants<double>::pi;
constexpr double quarter = juce::MathConstants<double>::halfPi;

// Angle 2 moved by whole turns to the far side of angle 1 (clockwise: at
// or after it; counter-clockwise: at or before it), at most one turn
// away. Counted rather than stepped, so a far angle costs no more than a
// near one; answered as the signed sweep from angle 1.
double sweep(double angle1, double angle2, bool clockwise) {
    double d = clockwise ? angle2 - angle1 : angle1 - angle2;
    if (d < 0)
        d += std::ceil(-d / two_pi) * two_pi;
    d = std::clamp(d, 0.0, two_pi); // rounding may leave it just outside
    return clockwise ? d : -d;
}

// The same arc from an angle within one turn of 0: the toolkit steps
// through the angles in single precision, and a large angle would not
// step at all.
struct Angles {
    float from, to;
};
Angles toolkit_angles(double angle1, double angle2, bool clockwise) {
    const double start = std::remainder(angle1, two_pi);
    const double d = sweep(angle1, angle2, clockwise);
    return {float(start + quarter), float(start + d + quarter)};
}

bool finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// No element at all: the toolkit's own test calls a path holding only a
// move empty, but an arc after a move joins it.
bool no_elements(const juce::Path &p) {
    juce::Path::Iterator it(p);
    return !it.next();
}

// Runs `add` on the path in user space.
template <class F> void in_user_space(t_jgraphics *g, F &&add) {
    qor::edge([&] {
        const t_jgraphics_state *s = g->state;
        const bool mapped = !s->user.isIdentity();
        if (mapped)
            g->path.applyTransform(s->inverse);
        add(g->path);
        if (mapped)
            g->path.applyTransform(s->user);
    });
}

void arc(t_jgraphics *g, juce::Rectangle<float> box, double angle1, double angle2,
         bool clockwise) {
    if (!g || !finite(angle1, angle2))
        return;
    const Angles a = toolkit_angles(angle1, angle2, clockwise);
    in_user_space(g, [&](juce::Path &p) {
        p.addArc(box.getX(), box.getY(), box.getWidth(), box.getHeight(), a.from, a.to,
                 no_elements(p));
    });
}

juce::Rectangle<float> circle_box(double x, double y, double rx, double ry) {
    return {float(x - rx), float(y - ry), float(2 * rx), float(2 * ry)};
}

} // namespace

extern "C" {

void jgraphics_arc(t_jgraphics *g, double x, double y, double radius, double angle1,
                   double angle2) {
    arc(g, circle_box(x, y, radius, radius), angle1, angle2, true);
}

void jgraphics_arc_negative(t_jgraphics *g, double x, double y, double radius, double angle1,
                            double angle2) {
    arc(g, circle_box(x, y, radius, radius), angle1, angle2, false);
}

void jgraphics_ovalarc(t_jgraphics *g, double x, double y, double radiusx, double radiusy,
                       double angle1, double angle2) {
    arc(g, circle_box(x, y, radiusx, radiusy), angle1, angle2, true);
}

void jgraphics_piesegment(t_jgraphics *g, double x, double y, double radius, double angle1,
                          double angle2, double innerproportion) {
    if (!g || !finite(angle1, angle2))
        return;
    const Angles a = toolkit_angles(angle1, angle2, true);
    const juce::Rectangle<float> box = circle_box(x, y, radius, radius);
    in_user_space(g, [&](juce::Path &p) { p.addPieSegment(box, a.from, a.to, float(innerproportion)); });
}

} // extern "C"
