/*
** graphics/context/context_create.cpp
** Making and freeing drawing contexts: on an image surface (or a private
** 1 x 1 one), zoomed, or around a graphics object a component lends to its
** paint call, which the context borrows and never deletes.
*/
#include "graphics/context/context_create.h"
#include "graphics/context/context_state.h"
#include "graphics/surface/surface_record.h"
#include "core/utilities/c_edge.h"

#include <cassert>

namespace {

// The first context on an image surface gives it its graphics object.
void give_graphics(t_jsurface *surface) {
    if (!surface->graphics && surface->image.isValid()) {
        surface->graphics = new juce::Graphics(surface->image);
        surface->owns_graphics = 1;
    }
}

// A context holding one reference on `surface`, which already has its
// graphics object.
t_jgraphics *context_new(t_jsurface *surface, const juce::AffineTransform &base) {
    assert(surface->graphics);
    auto *g = new _jgraphics;
    g->surface = jgraphics_surface_reference(surface);
    g->state = qor::state_new(surface, base);
    return g;
}

t_jgraphics *create_on(t_jsurface *surface, const juce::AffineTransform &base) {
    return qor::edge(nullptr, [&]() -> t_jgraphics * {
        if (!surface) {
            // Only the context holds the private surface.
            surface = new _jsurface;
            surface->image = juce::Image(juce::Image::ARGB, 1, 1, true);
            give_graphics(surface);
            t_jgraphics *g = context_new(surface, base);
            jgraphics_surface_destroy(surface);
            return g;
        }
        give_graphics(surface);
        return surface->graphics ? context_new(surface, base) : nullptr;
    });
}

} // namespace

namespace qor {

juce::Graphics &context_graphics(const t_jgraphics *g) {
    assert(g->state->surface->graphics);
    return *g->state->surface->graphics;
}

juce::Point<float> context_to_pixels(const t_jgraphics *g, double x, double y) {
    const t_jgraphics_state *s = g->state;
    s->user.transformPoint(x, y);
    auto p = juce::Point<float>(float(x), float(y));
    return p.transformedBy(s->base);
}

} // namespace qor

t_jgraphics *jgraphics_create_internal(juce::Graphics *graphics, const juce::AffineTransform &base,
                                       double width, double height) {
    assert(graphics);
    auto *surface = new _jsurface;
    surface->graphics = graphics; // borrowed: never deleted here
    surface->logical_width = width;
    surface->logical_height = height;
    t_jgraphics *g = context_new(surface, base);
    jgraphics_surface_destroy(surface);
    return g;
}

extern "C" {

t_jgraphics *jgraphics_create(t_jsurface *surface) { return create_on(surface, {}); }

t_jgraphics *jgraphics_create_zoomed(t_jsurface *surface, double zoom) {
    return create_on(surface, juce::AffineTransform::scale(float(zoom)));
}

t_jgraphics *jgraphics_reference(t_jgraphics *g) {
    if (g)
        ++g->references;
    return g;
}

void jgraphics_destroy(t_jgraphics *g) {
    if (!g || --g->references > 0)
        return;
    qor::state_free(g->state);
    // Saves never restored would leave their clips on a graphics object
    // that outlives the context (a lent one paints the next box too).
    while (!g->saved.empty()) {
        t_jgraphics_state *top = g->saved.back();
        top->surface->graphics->restoreState();
        qor::state_free(top);
        g->saved.pop_back();
    }
    jgraphics_surface_destroy(g->surface);
    delete g;
}

t_jsurface *jgraphics_get_target(t_jgraphics *g) { return g ? g->surface : nullptr; }

t_jsurface *jgraphics_get_group_target(t_jgraphics *g) { return g ? g->state->surface : nullptr; }

} // extern "C"
