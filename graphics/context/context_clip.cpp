/*
** graphics/context/context_clip.cpp
** Narrowing the clip. Only the two corners are mapped, so under a
** rotation the clip is the upright rect between them; the numbers are
** truncated towards zero, as the whole-pixel clip has always been cut.
*/
#include "graphics/context/context_record.h"

extern "C" {

void jgraphics_clip(t_jgraphics *g, double x, double y, double width, double height) {
    if (!g)
        return;
    const juce::Point<float> a = qor::context_to_pixels(g, x, y);
    const juce::Point<float> b = qor::context_to_pixels(g, x + width, y + height);
    const int left = int(a.x), top = int(a.y);
    const int right = int(b.x), bottom = int(b.y);
    qor::context_graphics(g).reduceClipRegion(left, top, right - left, bottom - top);
}

} // extern "C"
