/*
** graphics/context/group_pattern.cpp
** A closed group as a pattern: painted where the user matrix in force
** after the pop puts it.
*/
#include "graphics/context/context_state.h"
#include "graphics/context/jmatrix.h"

extern "C" {

t_jpattern *jgraphics_pop_group(t_jgraphics *g) {
    t_jsurface *surface = g ? qor::group_pop(g) : nullptr;
    if (!surface)
        return nullptr;
    t_jpattern *pattern = jgraphics_pattern_create_for_surface(surface);
    jgraphics_surface_destroy(surface); // the pattern holds it
    if (pattern) {
        const t_jmatrix user = qor::jmatrix_of(g->state->user);
        jgraphics_pattern_set_matrix(pattern, &user);
    }
    return pattern;
}

void jgraphics_pop_group_to_source(t_jgraphics *g) {
    t_jpattern *pattern = jgraphics_pop_group(g);
    if (!pattern)
        return;
    jgraphics_set_source(g, pattern);
    jgraphics_pattern_destroy(pattern); // the context holds the only reference
}

} // extern "C"
