/*
** graphics/context/context_state.h
** Drawing states: made with a context, copied by a save, freed by a
** restore or with the context. Each holds its own references on its
** surface and source and its own copy of the dash lengths.
*/
#pragma once

#include "graphics/context/context_record.h"

namespace qor {

/* A fresh state on `surface` (one more reference) drawing through `base`,
   with a solid black source. */
t_jgraphics_state *state_new(t_jsurface *surface, const juce::AffineTransform &base);
/* A copy of `state` holding its own references. */
t_jgraphics_state *state_copy(const t_jgraphics_state *state);
/* Releases what the state holds and frees it. */
void state_free(t_jgraphics_state *state);
/* Pushes a copy of the current state and saves the toolkit state of its
   surface; throws, changing nothing, when out of memory. */
void context_save(t_jgraphics *g);

} // namespace qor

namespace qor {

/* Closes the open group: the group surface with one reference for the
   caller, the state from before the push restored. Null, changing
   nothing, without an open group. */
t_jsurface *group_pop(t_jgraphics *g);

} // namespace qor
