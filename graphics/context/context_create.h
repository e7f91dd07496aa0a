/*
** graphics/context/context_create.h
** The context a component's paint call wraps around the graphics object
** it lends. Internal: its signature carries toolkit types, so it is never
** exported.
*/
#pragma once

#include "graphics/context/context_record.h"

/* A context around `graphics`, which it borrows and never deletes, drawing
   through `base` (the view's zoom and offset) on an area of the logical
   size given (a box passes its size plus a margin of 7 on each side). The
   context must be destroyed before the paint call returns. */
t_jgraphics *jgraphics_create_internal(juce::Graphics *graphics, const juce::AffineTransform &base,
                                       double width, double height);
