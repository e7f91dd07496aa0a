/*
** graphics/context/context_record.h
** The drawing context and its state. A context draws on one surface and
** keeps a current state, the current path and a stack of saved states.
** The path lives outside the state, so saving and restoring never touch
** it. Points enter the path through the user matrix (user space to path
** space); filling, stroking and clipping map the path through the base
** transform (path space to the target's pixels).
*/
#pragma once

#include "graphics/context/jfont_record.h"
#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

typedef struct _jgraphics_state t_jgraphics_state;

struct _jgraphics_state {
    t_jsurface *surface = nullptr;       // held; the group surface while a group is open
    juce::AffineTransform base;          // path space to pixels
    juce::AffineTransform user;          // user space to path space
    juce::AffineTransform inverse;       // path space back to user space
    juce::AffineTransform source_matrix; // the user matrix when the source was set
    double red_scale = 1, red_offset = 0;
    double green_scale = 1, green_offset = 0;
    double blue_scale = 1, blue_offset = 0;
    double alpha_scale = 1, alpha_offset = 0;
    int32_t fill_rule = 0; // 0 non-zero winding, otherwise even-odd
    int32_t line_cap = 0;  // 0 butt, 1 round, otherwise square
    int32_t line_join = 0; // 0 miter, 1 round, otherwise bevel
    double line_width = 1.0;
    int32_t dash_count = 0; // 0: solid
    std::vector<float> dashes;
    double dash_offset = 0;
    t_jfont font;                   // embedded: its count stays 1
    t_jpattern *source = nullptr;   // held, or null
    juce::Colour colour{0xff000000}; // the last colour source, after scale and offset
};

struct _jgraphics {
    t_jgraphics_state *state;
    juce::Path path;                       // in path space
    std::vector<t_jgraphics_state *> saved; // the top last
    t_jsurface *surface;                   // held
    int64_t references = 1;
};

namespace qor {

/* The toolkit graphics object the context draws through now: that of the
   current state's surface. */
juce::Graphics &context_graphics(const t_jgraphics *g);

/* A user-space point as it enters the path: through the user matrix. */
inline juce::Point<float> context_to_path(const t_jgraphics *g, double x, double y) {
    g->state->user.transformPoint(x, y);
    return {float(x), float(y)};
}

/* A user-space point mapped through the user matrix and then the base
   transform, in single precision. */
juce::Point<float> context_to_pixels(const t_jgraphics *g, double x, double y);

} // namespace qor
