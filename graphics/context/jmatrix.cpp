/*
** graphics/context/jmatrix.cpp
** Operations on matrix records. Each goes through the toolkit transform,
** so results are single precision like the user matrix they feed. A new
** operation comes after the matrix it changes: the result maps a point
** through the old matrix first.
*/
#include "graphics/context/jmatrix.h"

#include <cmath>

namespace {

void apply(t_jmatrix *m, const juce::AffineTransform &t) { *m = qor::jmatrix_of(t); }

} // namespace

extern "C" {

void jgraphics_matrix_init(t_jmatrix *m, double xx, double yx, double xy, double yy, double x0,
                           double y0) {
    if (m)
        apply(m, qor::transform_of({xx, yx, xy, yy, x0, y0}));
}

void jgraphics_matrix_init_identity(t_jmatrix *m) {
    if (m)
        apply(m, {});
}

void jgraphics_matrix_init_translate(t_jmatrix *m, double tx, double ty) {
    if (m)
        apply(m, juce::AffineTransform::translation(float(tx), float(ty)));
}

void jgraphics_matrix_init_scale(t_jmatrix *m, double sx, double sy) {
    if (m)
        apply(m, juce::AffineTransform::scale(float(sx), float(sy)));
}

void jgraphics_matrix_init_rotate(t_jmatrix *m, double angle) {
    if (m)
        apply(m, juce::AffineTransform::rotation(float(angle)));
}

void jgraphics_matrix_translate(t_jmatrix *m, double tx, double ty) {
    if (m)
        apply(m, qor::transform_of(*m).translated(float(tx), float(ty)));
}

void jgraphics_matrix_scale(t_jmatrix *m, double sx, double sy) {
    if (m)
        apply(m, qor::transform_of(*m).scaled(float(sx), float(sy)));
}

void jgraphics_matrix_rotate(t_jmatrix *m, double angle) {
    if (m)
        apply(m, qor::transform_of(*m).rotated(float(angle)));
}

void jgraphics_matrix_invert(t_jmatrix *m) {
    if (!m)
        return;
    const juce::AffineTransform t = qor::transform_of(*m);
    // A singular matrix has no inverse: it stays as it is.
    if (t.getDeterminant() != 0.0f)
        apply(m, t.inverted());
}

void jgraphics_matrix_multiply(t_jmatrix *result, const t_jmatrix *a, const t_jmatrix *b) {
    if (result && a && b)
        apply(result, qor::transform_of(*a).followedBy(qor::transform_of(*b)));
}

void jgraphics_matrix_transform_point(const t_jmatrix *m, double *x, double *y) {
    if (!m || !x || !y)
        return;
    qor::transform_of(*m).transformPoint(*x, *y);
}

} // extern "C"
