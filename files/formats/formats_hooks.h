/*
** files/formats/formats_hooks.h
** What file kinds ask of the drawing layer above: image surfaces for their
** icons. The graphics folder fills the table when the library loads; while
** a slot is empty kinds have no icons.
*/
#pragma once

#include "qor/filekind.h"
#include "qor/types.h"

namespace qor {

struct FormatsHooks {
    // The surface shared by everyone who asks for the image file in the
    // folder, with one reference for the caller; null when it cannot be
    // read. Null: no icon is ever loaded.
    t_jsurface *(*image_surface_create_referenced)(const char *name, int16_t path);
    // One more reference. Null: surfaces are never handed out.
    t_jsurface *(*surface_reference)(t_jsurface *surface);
    // Drops one reference, freeing the surface with the last. Null: as above.
    void (*surface_destroy)(t_jsurface *surface);
};

FormatsHooks &formats_hooks();

} // namespace qor
