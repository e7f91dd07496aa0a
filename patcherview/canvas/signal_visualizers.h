/*
** patcherview/canvas/signal_visualizers.h
** What the audio-signal engine lends the signal probe: a list bound to
** "__visualizers_list__" (a linklist; its size is the number of
** visualizers) and three functions, each the thing bound to its symbol.
** The engine lives outside this system; without it the probe draws only
** its text lines. Channel numbers and counts are longs, as the line's
** probe methods answer them; colours are jrgba, as the drawing API takes
** them.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/jgraphics.h"

// (reserved, 0) visualizer, first channel, channels shown: the engine
// gets ready to draw those channels.
typedef void (*visualizers_activate_fn)(void *reserved, qlong visualizer, qlong first,
                                        qlong count);
// Draws the channels into the context, one row each from the top.
typedef void (*visualizers_paintchannels_fn)(t_jgraphics *g, qlong first, qlong count,
                                             const jrgba *signal, const jrgba *text,
                                             qlong width, qlong height, qlong rowheight,
                                             qlong visualizer);
// The visualizer's name into `name`, at most `size` − 1 characters.
typedef void (*visualizers_getname_fn)(qlong visualizer, char *name, qlong size);

// The engine's parts as bound now; null for what is missing.
visualizers_activate_fn visualizers_activate_get();
visualizers_paintchannels_fn visualizers_paintchannels_get();
visualizers_getname_fn visualizers_getname_get();
// How many visualizers the engine lists; 0 without the engine.
int visualizers_count();
