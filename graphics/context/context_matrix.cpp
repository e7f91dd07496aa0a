/*
** graphics/context/context_matrix.cpp
** The user matrix and its inverse, kept side by side so that reading a
** point back out of the path never inverts. A change comes before the
** matrix already in force: after a translate by (10, 0) the user origin
** lands where the old matrix put (10, 0). The inverse takes the opposite
** step after the old inverse.
*/
#include "graphics/context/context_record.h"
#include "graphics/context/jmatrix.h"

namespace {

using juce::AffineTransform;

// `step` before the user matrix, its own inverse after the old inverse.
void prepend(t_jgraphics *g, const AffineTransform &step, const AffineTransform &undo) {
    t_jgraphics_state *s = g->state;
    s->user = step.followedBy(s->user);
    s->inverse = s->inverse.followedBy(undo);
}

void set_user(t_jgraphics *g, const AffineTransform &user) {
    g->state->user = user;
    g->state->inverse = user.inverted();
}

} // namespace

extern "C" {

void jgraphics_translate(t_jgraphics *g, double tx, double ty) {
    if (g)
        prepend(g, AffineTransform::translation(float(tx), float(ty)),
                AffineTransform::translation(float(-tx), float(-ty)));
}

void jgraphics_scale(t_jgraphics *g, double sx, double sy) {
    if (g)
        prepend(g, AffineTransform::scale(float(sx), float(sy)),
                AffineTransform::scale(float(1.0 / sx), float(1.0 / sy)));
}

void jgraphics_rotate(t_jgraphics *g, double angle) {
    if (g)
        prepend(g, AffineTransform::rotation(float(angle)), AffineTransform::rotation(float(-angle)));
}

void jgraphics_transform(t_jgraphics *g, const t_jmatrix *m) {
    if (g && m)
        set_user(g, qor::transform_of(*m).followedBy(g->state->user));
}

void jgraphics_set_matrix(t_jgraphics *g, const t_jmatrix *m) {
    if (g && m)
        set_user(g, qor::transform_of(*m));
}

void jgraphics_identity_matrix(t_jgraphics *g) {
    if (g)
        set_user(g, {});
}

void jgraphics_get_matrix(t_jgraphics *g, t_jmatrix *m) {
    if (g && m)
        *m = qor::jmatrix_of(g->state->user);
}

void jgraphics_user_to_device(t_jgraphics *g, double *x, double *y) {
    if (g && x && y)
        g->state->user.transformPoint(*x, *y);
}

void jgraphics_device_to_user(t_jgraphics *g, double *x, double *y) {
    if (g && x && y)
        g->state->inverse.transformPoint(*x, *y);
}

} // extern "C"
