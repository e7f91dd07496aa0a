/*
** graphics/graphics_services_init.cpp
** The drawing-layer class that the object system's boot makes, the image
** class "sketch_image". Least form until the drawing layer exists.
*/
#include "core/objects/obex_services.h"

extern "C" {

void sketch_image_init(void) {}

} // extern "C"
