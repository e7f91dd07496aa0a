/*
** graphics/surface/surface_offset.cpp
** A surface's device offset: where its graphics' origin sits. Changing it
** moves the origin of graphics already made by the change, in whole pixels.
*/
#include "graphics/surface/image_surface.h"

extern "C" {

void jgraphics_surface_set_device_offset(t_jsurface *surface, double x, double y) {
    if (!surface)
        return;
    if (surface->graphics)
        surface->graphics->setOrigin(jgraphics_round(x - surface->device_offset_x),
                                     jgraphics_round(y - surface->device_offset_y));
    surface->device_offset_x = x;
    surface->device_offset_y = y;
}

void jgraphics_surface_get_device_offset(t_jsurface *surface, double *x, double *y) {
    if (!surface)
        return;
    if (x)
        *x = surface->device_offset_x;
    if (y)
        *y = surface->device_offset_y;
}

} // extern "C"
