/*
** graphics/input/mouse_position.cpp
** The pointer's place on the screen: read from the toolkit's main mouse
** source, moved globally, to a canvas point of a view or to a point of a
** box in a view.
*/
#include "graphics/input/toolkit_running.h"

#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/patcherview.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

void move_to_canvas_point(object *view, double x, double y) {
    double sx = 0, sy = 0;
    if (patcherview_canvas_to_screen(view, x, y, &sx, &sy) == QERR_NONE)
        jmouse_setposition_global(juce::roundToInt(sx), juce::roundToInt(sy));
}

} // namespace

extern "C" {

void jmouse_getposition_global(int *x, int *y) {
    juce::Point<int> where;
    if (qor::toolkit_running())
        where = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    if (x)
        *x = where.x;
    if (y)
        *y = where.y;
}

void jmouse_setposition_global(int x, int y) {
    if (qor::toolkit_running())
        juce::Desktop::setMousePosition({x, y});
}

void jmouse_setposition_view(object *view, double x, double y) {
    if (view)
        move_to_canvas_point(view, x, y);
}

void jmouse_setposition_box(object *view, object *box, double x, double y) {
    qrect r{};
    if (view && box && jbox_get_rect_for_view(box, view, &r) == QERR_NONE)
        move_to_canvas_point(view, r.x + x, r.y + y);
}

} // extern "C"
