/*
** graphics/paint/pattern.cpp
** What every kind of pattern shares: references, the kind, the extend
** value and the pattern matrix, which changes the way a context's user
** matrix does (the new operation after the existing matrix, in single
** precision).
*/
#include "graphics/context/jmatrix.h"
#include "graphics/paint/paint.h"
#include "graphics/paint/pattern_record.h"

#include <cmath>

// Handles what a pattern does whatever its kind, and stores the fill its kind builds. When kept()
// finds no match, getFillType builds a fill and passes it to keep, which records it with its
// transform and alpha. The reference answered points into the pattern, so it lasts only until the
// next keep, clearFillType or the pattern's deletion.
const juce::FillType &_jpattern::keep(juce::FillType built, const juce::AffineTransform &transform,
                                      float alpha) {
    fill = std::move(built);
    fill_transform = transform;
    fill_alpha = alpha;
    return *fill;
}

namespace {

// A built fill has the inverse of the old matrix in its transform, and kept() compares only the
// caller's transform and alpha, so the fill must be dropped here.
void set_matrix(t_jpattern *pattern, const juce::AffineTransform &matrix) {
    pattern->matrix = matrix;
    pattern->clearFillType();
}

} // namespace

extern "C" {

t_jpattern *jgraphics_pattern_reference(t_jpattern *pattern) {
    if (pattern)
        ++pattern->references;
    return pattern;
}

void jgraphics_pattern_destroy(t_jpattern *pattern) {
    // The count starts at 1 for the creator; the virtual destructor lets an image pattern release
    // its surface.
    if (pattern && --pattern->references <= 0)
        delete pattern;
}

t_jgraphics_pattern_type jgraphics_pattern_get_type(t_jpattern *pattern) {
    return t_jgraphics_pattern_type(pattern ? pattern->getType() : -1);
}

void jgraphics_pattern_set_extend(t_jpattern *pattern, t_jgraphics_extend extend) {
    if (pattern)
        pattern->extend = int32_t(extend);
}

t_jgraphics_extend jgraphics_pattern_get_extend(t_jpattern *pattern) {
    return t_jgraphics_extend(pattern ? pattern->extend : JGRAPHICS_EXTEND_NONE);
}

void jgraphics_pattern_set_matrix(t_jpattern *pattern, const t_jmatrix *matrix) {
    if (pattern && matrix)
        set_matrix(pattern, qor::transform_of(*matrix));
}

void jgraphics_pattern_get_matrix(t_jpattern *pattern, t_jmatrix *matrix) {
    if (!pattern || !matrix)
        return;
    *matrix = qor::jmatrix_of(pattern->matrix);
}

void jgraphics_pattern_identity_matrix(t_jpattern *pattern) {
    if (pattern)
        set_matrix(pattern, {});
}

void jgraphics_pattern_translate(t_jpattern *pattern, double tx, double ty) {
    if (pattern)
        set_matrix(pattern, pattern->matrix.translated(float(tx), float(ty)));
}

// The matrix maps user to pattern space, so scaling by 2 draws the pattern at half size.
void jgraphics_pattern_scale(t_jpattern *pattern, double sx, double sy) {
    if (pattern)
        set_matrix(pattern, pattern->matrix.scaled(float(sx), float(sy)));
}

void jgraphics_pattern_rotate(t_jpattern *pattern, double angle) {
    if (pattern)
        set_matrix(pattern, pattern->matrix.rotated(float(angle)));
}

} // extern "C"
