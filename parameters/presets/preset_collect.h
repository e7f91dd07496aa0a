/*
** parameters/presets/preset_collect.h
** The buffer a preset store collects object states into. Each thread has
** its own, so a store collects only what its own "preset" calls hand
** over; it is null outside a store, and every append then does nothing.
*/
#pragma once

#include "qor/binbuf.h"
#include "qor/types.h"

namespace qor {

// The calling thread's collecting buffer, null outside a store.
binbuf *preset_collecting();

// Makes the buffer the calling thread collects into (null ends the
// store) and answers the one it replaces, for a store to put back.
binbuf *preset_set_collecting(binbuf *b);

// Adds one state message: the object, its class name, the selector, then
// the arguments. Nothing outside a store.
void preset_append(object *x, symbol *selector, qlong argc, const atom *argv);

} // namespace qor
