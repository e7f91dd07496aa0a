/*
** graphics/lookandfeel/rounded_path.cpp
** A rectangle with a chosen set of rounded corners.
*/
#include "graphics/lookandfeel/rounded_path.h"

namespace {

using juce::MathConstants;

// The quarter of the ellipse whose box is (cx - c, cy - c, 2c, 2c), from
// `from` to `from` + a quarter turn, clockwise (toolkit angles: 0 at 12
// o'clock), continuing the current sub-path.
void corner_arc(juce::Path &path, float cx, float cy, float c, float from) {
    path.addCentredArc(cx, cy, c, c, 0.0f, from, from + MathConstants<float>::halfPi, false);
}

} // namespace

void createRoundedPath(juce::Path &path, float x, float y, float width, float height,
                       float cornerSize, bool roundTopLeft, bool roundTopRight,
                       bool roundBottomLeft, bool roundBottomRight) {
    const float c = cornerSize;
    const float r = x + width, b = y + height;
    const float pi = MathConstants<float>::pi;
    if (roundTopLeft) {
        path.startNewSubPath(x, y + c);
        corner_arc(path, x + c, y + c, c, -MathConstants<float>::halfPi);
    } else {
        path.startNewSubPath(x, y);
    }
    if (roundTopRight) {
        path.lineTo(r - c, y);
        corner_arc(path, r - c, y + c, c, 0.0f);
    } else {
        path.lineTo(r, y);
    }
    if (roundBottomRight) {
        path.lineTo(r, b - c);
        corner_arc(path, r - c, b - c, c, MathConstants<float>::halfPi);
    } else {
        path.lineTo(r, b);
    }
    if (roundBottomLeft) {
        path.lineTo(x + c, b);
        corner_arc(path, x + c, b - c, c, pi);
    } else {
        path.lineTo(x, b);
    }
    path.closeSubPath();
}
