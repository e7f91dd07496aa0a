/*
** graphics/context/context_state.cpp
** Drawing states and the saved-state stack. A save pushes a copy of the
** current state and saves the toolkit state (clip, origin, font) of the
** state's surface; a restore pops it back and restores the toolkit state
** of the surface it returns to, so each saveState meets its restoreState
** on the same graphics object even across a group.
*/
#include "graphics/context/context_state.h"
#include "graphics/surface/surface_record.h"
#include "core/utilities/c_edge.h"

namespace qor {

t_jgraphics_state *state_new(t_jsurface *surface, const juce::AffineTransform &base) {
    auto *state = new t_jgraphics_state;
    state->surface = jgraphics_surface_reference(surface);
    state->base = base;
    state->source = jgraphics_pattern_create_rgba(0, 0, 0, 1);
    return state;
}

t_jgraphics_state *state_copy(const t_jgraphics_state *from) {
    auto *state = new t_jgraphics_state(*from);
    jgraphics_surface_reference(state->surface);
    if (state->source)
        jgraphics_pattern_reference(state->source);
    return state;
}

void state_free(t_jgraphics_state *state) {
    if (!state)
        return;
    jgraphics_pattern_destroy(state->source);
    jgraphics_surface_destroy(state->surface);
    delete state;
}

void context_save(t_jgraphics *g) {
    g->saved.reserve(g->saved.size() + 1); // the push below cannot throw
    g->saved.push_back(state_copy(g->state));
    context_graphics(g).saveState();
}

} // namespace qor

extern "C" {

void jgraphics_save(t_jgraphics *g) {
    if (g)
        qor::edge([g] { qor::context_save(g); });
}

void jgraphics_restore(t_jgraphics *g) {
    if (!g || g->saved.empty())
        return;
    qor::state_free(g->state);
    g->state = g->saved.back();
    g->saved.pop_back();
    qor::context_graphics(g).restoreState();
}

} // extern "C"
