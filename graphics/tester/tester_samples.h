/*
** graphics/tester/tester_samples.h
** The drawing samples of "jgraphics_tester": each draws with the context
** and the size it is given, black as the source.
*/
#pragma once

#include "qor/jgraphics.h"

namespace qor {

using TesterSample = void (*)(t_jgraphics *g, double width, double height);

inline constexpr int kTesterSampleCount = 31;

// The sample of an index 0..30, null outside.
TesterSample tester_sample(long index);
// The text the text layout sample lays out, until the next call.
void tester_samples_text(const char *text);
// Lets go of what the samples keep between paints (the scroll sample's
// picture), for the last box that painted them.
void tester_samples_release();
// The rectangle sample, "paintmeth rectangle" selects it.
void jgraphics_tester_rectangle(t_jgraphics *g, double width, double height);
// The clock (sample 17), alone for the benchmark.
void snippet_clock(t_jgraphics *g, double width, double height);

} // namespace qor
