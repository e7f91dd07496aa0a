/*
** graphics/paint/paint.h
** Patterns, sources and painting as the code above this folder calls
** them: the calls the C interface leaves out, and those whose arguments
** are toolkit types (fills for components that paint with the toolkit
** directly).
*/
#pragma once

#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

struct _dictionary;

extern "C" {

/* For a gradient with stops, one more stop at the proportion (limited to
   0..1) repeating the colour the gradient had at 0.5. */
void jgraphics_pattern_add_color_for_proportion(t_jpattern *pattern, double proportion);
/* The pattern matrix back to identity, beside jgraphics_pattern_translate,
   _scale and _rotate (qor/jgraphics.h). */
void jgraphics_pattern_identity_matrix(t_jpattern *pattern);

/* Makes the shared checkerboard pattern and frees it at quit. */
void jgraphics_init(void);
void jgraphics_cleanup(void);

/* A solid fill becomes the source (when g is given) and answers null; a
   gradient answers a new linear pattern over the rect's size, also made
   the source when g is given; the caller destroys it. */
t_jpattern *jgraphics_setfill_fromfillspec(t_jgraphics *g, const t_fillspec *fill,
                                           const qrect *rect);
/* A linear pattern from (x1, y1) to (x2, y2), in units of the rect's size
   from the user origin, colour 1 at 0 and colour 2 at 1, and the middle
   colour again at the proportion when it is not 0.5. The first argument
   is not used. */
void jgraphics_gradient_with_points(void *unused, const jrgba *color1, const jrgba *color2,
                                    const qrect *rect, t_jpattern **pattern, double x1, double y1,
                                    double x2, double y2, double proportion);
/* The same by an angle in degrees: 0 left to right, 90 bottom to top. */
void jgraphics_gradient_setup(void *unused, const jrgba *color1, const jrgba *color2,
                              const qrect *rect, t_jpattern **pattern, double proportion,
                              double angle);

} // extern "C"

/* The toolkit fill of a fill description over the rect, for components
   that paint with the toolkit directly. */
void jgraphics_filltype_from_fillspec(const t_fillspec *fill, double x, double y, double width,
                                      double height, juce::FillType &out);
/* The same for a fill dictionary, whose "width" and "height", when given,
   stand for the width and height. */
void jgraphics_filltype_from_dictionary(struct _dictionary *fill, double x, double y, double width,
                                        double height, juce::FillType &out);

namespace qor {

/* The shared checkerboard pattern (no new reference), made on first use;
   null when out of memory. */
t_jpattern *shared_pattern();

} // namespace qor
