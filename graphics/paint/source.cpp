/*
** graphics/paint/source.cpp
** The context's source: the pattern fills and strokes paint with. Setting
** a source releases the previous one and resets the toolkit's fill to
** its default, so painting without a source never inherits a stale fill.
** Colour sources pass through the state's channel scales and offsets and
** also become the current colour of the fast calls.
*/
#include "core/utilities/c_edge.h"
#include "graphics/color/color_convert.h"
#include "graphics/context/context_record.h"
#include "graphics/paint/paint.h"
#include "graphics/paint/pattern_record.h"

namespace {

void release_source(t_jgraphics *g) {
    t_jgraphics_state *s = g->state;
    jgraphics_pattern_destroy(s->source);
    s->source = nullptr;
    qor::context_graphics(g).setFillType(juce::FillType());
}

// The solid source only this state holds, which a new colour may reuse:
// no one else can see it change.
qor::PatternSolid *private_solid(t_jgraphics_state *s) {
    t_jpattern *p = s->source;
    return p && p->references == 1 && p->getType() == qor::PATTERN_SOLID
               ? static_cast<qor::PatternSolid *>(p)
               : nullptr;
}

void set_colour_source(t_jgraphics *g, double r, double gr, double b, double a) {
    t_jgraphics_state *s = g->state;
    r = r * s->red_scale + s->red_offset;
    gr = gr * s->green_scale + s->green_offset;
    b = b * s->blue_scale + s->blue_offset;
    a = a * s->alpha_scale + s->alpha_offset;
    qor::PatternSolid *solid = private_solid(s);
    if (solid) {
        solid->set(r, gr, b, a);
        qor::context_graphics(g).setFillType(juce::FillType());
    } else {
        release_source(g);
        solid = qor::edge(nullptr, [&] { return new qor::PatternSolid(r, gr, b, a); });
        s->source = solid;
    }
    s->colour = solid ? solid->colour : juce_color_from_doubles(r, gr, b, a);
}

} // namespace

extern "C" {

void jgraphics_set_source(t_jgraphics *g, t_jpattern *pattern) {
    if (!g || pattern == g->state->source)
        return;
    release_source(g);
    if (pattern) {
        g->state->source = jgraphics_pattern_reference(pattern);
        g->state->source_matrix = g->state->user;
    }
}

void jgraphics_set_source_rgba(t_jgraphics *g, double red, double green, double blue,
                               double alpha) {
    if (g)
        set_colour_source(g, red, green, blue, alpha);
}

void jgraphics_set_source_jrgba(t_jgraphics *g, const jrgba *rgba) {
    if (g && rgba)
        set_colour_source(g, rgba->red, rgba->green, rgba->blue, rgba->alpha);
}

void jgraphics_set_source_rgb(t_jgraphics *g, double red, double green, double blue) {
    if (g)
        set_colour_source(g, red, green, blue, 1.0);
}

void jgraphics_set_source_surface(t_jgraphics *g, t_jsurface *surface, double x, double y) {
    if (!g || !surface)
        return;
    t_jpattern *pattern = jgraphics_pattern_create_for_surface(surface);
    if (!pattern)
        return;
    if (x != 0 || y != 0)
        jgraphics_pattern_translate(pattern, -x, -y);
    jgraphics_set_source(g, pattern);
    jgraphics_pattern_destroy(pattern); // the context holds the only reference
}

void jgraphics_set_source_shared(t_jgraphics *g) {
    if (g)
        jgraphics_set_source(g, qor::shared_pattern());
}

void jgraphics_scale_source_rgba(t_jgraphics *g, double red, double green, double blue,
                                 double alpha) {
    if (!g)
        return;
    t_jgraphics_state *s = g->state;
    s->red_scale *= red;
    s->green_scale *= green;
    s->blue_scale *= blue;
    s->alpha_scale *= alpha;
}

void jgraphics_translate_source_rgba(t_jgraphics *g, double red, double green, double blue,
                                     double alpha) {
    if (!g)
        return;
    t_jgraphics_state *s = g->state;
    s->red_offset += red;
    s->green_offset += green;
    s->blue_offset += blue;
    s->alpha_offset += alpha;
}

} // extern "C"
