/*
** graphics/path/path_hittest.cpp
** The rounded-rect hit test boxes use. The two central bands answer
** without building a path; only a point near a corner is tested against
** the toolkit's rounded rectangle.
*/
#include "graphics/path/path_record.h"
#include "core/utilities/c_edge.h"

extern "C" {

int jgraphics_ptinroundedrect(qpt pt, qrect rect, double ovalwidth, double ovalheight) {
    const double px = pt.x, py = pt.y;
    const double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const double rx = ovalwidth, ry = ovalheight;
    // Left and top edges in, right and bottom edges out.
    if (px < x || px >= x + w || py < y || py >= y + h)
        return 0;
    if (w >= 2 * rx && x + rx <= px && px < x + w - rx)
        return 1;
    if (h >= 2 * ry && y + ry <= py && py < y + h - ry)
        return 1;
    return qor::edge(0, [&] {
        juce::Path shape;
        shape.addRoundedRectangle(float(x), float(y), float(w), float(h), float(rx), float(ry));
        return shape.contains(float(px), float(py), qor::PATH_HIT_TOLERANCE) ? 1 : 0;
    });
}

} // extern "C"
