/*
** graphics/context/context_clip.cpp
** Narrowing the clip. Only the two corners are mapped, so under a
** rotation the clip is the upright rect between them; the numbers are
** truncated towards zero, as the whole-pixel clip has always been cut.
*/
#include "graphics/context/context_record.h"

#include <algorithm>
#include <cmath>

namespace {

// Towards zero, held to a range whose differences stay within the sizes
// the toolkit takes.
int truncated(float v) {
    constexpr float limit = (1 << 29) - 64;
    return std::isnan(v) ? 0 : int(std::trunc(std::fmax(-limit, std::fmin(v, limit))));
}

} // namespace

extern "C" {

void jgraphics_clip(t_jgraphics *g, double x, double y, double width, double height) {
    if (!g)
        return;
    const juce::Point<float> a = qor::context_to_pixels(g, x, y);
    const juce::Point<float> b = qor::context_to_pixels(g, x + width, y + height);
    const int left = truncated(a.x), top = truncated(a.y);
    const int right = truncated(b.x), bottom = truncated(b.y);
    // A second corner before the first leaves nothing to draw in: an empty
    // rect says so without handing the toolkit a negative size.
    qor::context_graphics(g).reduceClipRegion(left, top, std::max(0, right - left),
                                              std::max(0, bottom - top));
}

} // extern "C"
