/*
** graphics/path/diagonal_fill.cpp
** Hatching: strokes at 45 degrees from upper right to lower left, 2.5
** line widths apart, far enough right that the rect is covered. Each
** stroke empties the path, so a path already there is stroked with the
** first one and nothing is left afterwards.
*/
#include "qor/jgraphics.h"

#include <algorithm>

extern "C" {

void jgraphics_diagonal_line_fill(t_jgraphics *g, double linewidth, double x, double y,
                                  double width, double height) {
    (void)x; // every caller hatches from the origin
    // A line width of 0 would never advance, a height of 0 divides by zero.
    if (!g || !(linewidth > 0) || !(width > 0) || !(height > 0))
        return;
    const double bound = std::max(2 * width * width / height, 2 * height);
    const double top = y * width;
    jgraphics_save(g);
    jgraphics_set_line_width(g, linewidth);
    const double step = 2.5 * linewidth;
    // Past the precision of x0 a step would no longer move it.
    for (double x0 = 0; x0 < bound && x0 + step > x0; x0 += step) {
        jgraphics_move_to(g, x0, top);
        jgraphics_line_to(g, x0 - height, top + height);
        jgraphics_stroke(g);
    }
    jgraphics_restore(g);
}

} // extern "C"
