/*
** graphics/context/context_group.cpp
** Groups: drawing gathered on a surface of its own and handed back as
** that surface (group_pattern.cpp hands it back as a pattern). The group surface covers the target's pixels: the
** logical size mapped through the base transform for a context around a
** component's graphics, the image's own size for a context on an image.
*/
#include "graphics/context/context_state.h"
#include "graphics/surface/surface_record.h"
#include "core/utilities/c_edge.h"

#include <algorithm>
#include <memory>

namespace {

// The pixel size of what the context draws on now.
juce::Point<int> group_size(const t_jgraphics *g) {
    const t_jsurface *target = g->state->surface;
    if (target->logical_width <= 0 && target->logical_height <= 0 && target->image.isValid())
        return {target->image.getWidth(), target->image.getHeight()};
    double x = target->logical_width, y = target->logical_height;
    g->state->base.transformPoint(x, y);
    // No surface can be larger: a group as large as one still covers
    // every pixel a target can have.
    const auto side = [](double v) { return std::clamp(jgraphics_round(v), 1, JGRAPHICS_SURFACE_SIDE_MAX); };
    return {side(x), side(y)};
}

// A cleared ARGB surface with its own graphics object, drawing in the
// font of the graphics it stands in for.
t_jsurface *group_surface(juce::Point<int> size, const juce::Graphics &font_of) {
    juce::Image image(juce::Image::ARGB, size.x, size.y, true);
    auto graphics = std::make_unique<juce::Graphics>(image);
    graphics->setFont(font_of.getCurrentFont());
    auto *surface = new _jsurface;
    surface->image = image;
    surface->graphics = graphics.release();
    surface->owns_graphics = 1;
    return surface;
}

} // namespace

namespace qor {

t_jsurface *group_pop(t_jgraphics *g) {
    // A save made inside the group draws on the group too: it is not the
    // group's own.
    if (g->saved.empty() || g->state->surface == g->saved.back()->surface)
        return nullptr;
    t_jsurface *surface = jgraphics_surface_reference(g->state->surface);
    jgraphics_restore(g);
    return surface;
}

} // namespace qor

extern "C" {

void jgraphics_push_group(t_jgraphics *g) {
    if (!g)
        return;
    qor::edge([g] {
        const juce::Point<int> size = group_size(g);
        t_jsurface *surface = group_surface(size, qor::context_graphics(g));
        try {
            qor::context_save(g);
        } catch (...) {
            jgraphics_surface_destroy(surface);
            throw;
        }
        jgraphics_surface_destroy(g->state->surface);
        g->state->surface = surface;
    });
}

t_jsurface *jgraphics_pop_group_surface(t_jgraphics *g) { return g ? qor::group_pop(g) : nullptr; }

} // extern "C"
