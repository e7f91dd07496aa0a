/*
** qor/jgraphics.h
** Drawing surfaces: reference-counted images. An image file's surface is
** shared by everyone who asks for the same file in the same folder.
*/
#ifndef QOR_JGRAPHICS_H
#define QOR_JGRAPHICS_H

#include "qor/types.h"

QOR_BEGIN_DECLS

typedef struct _jsurface t_jsurface;

/* The surface of the image file in the folder, with one reference for the
   caller; null when the file cannot be read as an image. */
QOR_API t_jsurface *jgraphics_image_surface_create_referenced(const char *name, int16_t path);
/* The surface with one more reference. */
QOR_API t_jsurface *jgraphics_surface_reference(t_jsurface *surface);
/* Drops one reference; the last frees the surface (null is ignored). */
QOR_API void jgraphics_surface_destroy(t_jsurface *surface);

QOR_END_DECLS

#endif
