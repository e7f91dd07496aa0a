/*
** graphics/path/path_record.h
** A path handle: a toolkit path with one owner. Internal C++ reaches the
** toolkit path itself; the C interface only ever sees the handle.
*/
#pragma once

#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

struct _jpath {
    juce::Path path;
};

/* The toolkit path of the handle. */
juce::Path &jgraphics_juce_path_from_path(t_jpath *path);

namespace qor {

/* The toolkits' tolerances: hit tests, and measurements (the largest gap
   between a curve and the segments that stand for it). */
constexpr float PATH_HIT_TOLERANCE = 1.0f;
constexpr float PATH_MEASURE_TOLERANCE = 0.6f;

/* A new handle holding `path`; throws when out of memory. */
t_jpath *path_handle(const juce::Path &path);

} // namespace qor
