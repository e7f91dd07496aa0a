/*
** graphics/paint/image_drawing.cpp
** Drawing a surface's image into a context: a part of it scaled into a
** whole-pixel rect, or all of it unscaled at the mapped user origin, in
** either case with the opacity of the current colour.
*/
#include "core/utilities/c_edge.h"
#include "graphics/context/context_record.h"
#include "graphics/paint/paint.h"
#include "graphics/surface/surface_record.h"

#include <cmath>

extern "C" {

void jgraphics_image_surface_draw(t_jgraphics *g, t_jsurface *surface, qrect srcRect,
                                  qrect destRect) {
    if (!g || !surface || !surface->image.isValid())
        return;
    const int sx = jgraphics_round(srcRect.x), sy = jgraphics_round(srcRect.y);
    const int sw = jgraphics_round(srcRect.width), sh = jgraphics_round(srcRect.height);
    // An empty part of the image has no scale to draw it at.
    if (sw <= 0 || sh <= 0)
        return;
    qor::edge([&] {
        const juce::Point<float> a = qor::context_to_pixels(g, destRect.x, destRect.y);
        const juce::Point<float> b =
            qor::context_to_pixels(g, destRect.x + destRect.width, destRect.y + destRect.height);
        const int dx = jgraphics_round(a.x), dy = jgraphics_round(a.y);
        juce::Graphics &out = qor::context_graphics(g);
        out.setColour(g->state->colour);
        out.drawImage(surface->image, dx, dy, jgraphics_round(b.x) - dx, jgraphics_round(b.y) - dy,
                      sx, sy, sw, sh);
    });
}

void jgraphics_image_surface_draw_fast(t_jgraphics *g, t_jsurface *surface) {
    if (!g || !surface || !surface->image.isValid())
        return;
    const juce::Point<float> origin = qor::context_to_pixels(g, 0, 0);
    // No screen reaches that far; nor would its pixel numbers fit an int.
    if (!(std::abs(origin.x) < 1.0e8f && std::abs(origin.y) < 1.0e8f))
        return;
    qor::edge([&] {
        juce::Graphics &out = qor::context_graphics(g);
        out.setColour(g->state->colour);
        out.drawImageAt(surface->image, int(std::nearbyint(origin.x)),
                        int(std::nearbyint(origin.y)));
    });
}

} // extern "C"
