/*
** graphics/surface/surface_scroll.cpp
** Scrolling part of a surface's image in place, and the region the move
** laid bare, which the caller repaints.
*/
#include "graphics/path/path_record.h"
#include "graphics/surface/image_surface.h"

#include "core/utilities/c_edge.h"

#include <climits>

namespace {

// Moves a block of an image by (dx, dy) within the same surface, then hands back as a path the
// part of the old block that the moved one no longer covers. Corners and far edges are worked out
// in 64 bits first, because the later additions are done in int.
bool fits_int(int64_t v) { return v >= INT_MIN && v <= INT_MAX; }

t_jpath *exposed_path(int x, int y, int width, int height, int dx, int dy) {
    juce::RectangleList<int> exposed(juce::Rectangle<int>(x, y, width, height));
    // A 100 by 50 block at (0, 0) moved by dx 10 leaves the strip x 0 to 10, 50 high.
    exposed.subtract(juce::Rectangle<int>(x + dx, y + dy, width, height));
    return qor::path_handle(exposed.toPath());
}

} // namespace

extern "C" void jgraphics_image_surface_scroll(t_jsurface *surface, int x, int y, int width,
                                               int height, int dx, int dy, t_jpath **exposed) {
    // Cleared before the checks, so a refused call gives null, not a stale pointer.
    if (exposed)
        *exposed = nullptr;
    if (!surface || !surface->image.isValid() || width < 0 || height < 0 ||
        !fits_int(int64_t(x) + dx) || !fits_int(int64_t(y) + dy) ||
        !fits_int(int64_t(x) + dx + width) || !fits_int(int64_t(y) + dy + height) ||
        !fits_int(int64_t(x) + width) || !fits_int(int64_t(y) + height))
        return;
    surface->image.moveImageSection(x + dx, y + dy, x, y, width, height);
    if (exposed)
        *exposed = qor::edge(nullptr, [&] { return exposed_path(x, y, width, height, dx, dy); });
}
