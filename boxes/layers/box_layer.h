/*
** boxes/layers/box_layer.h
** A box layer: an offscreen image a box paints once and copies into a
** view on every later paint until it is declared stale. Each view keeps
** one per box and layer name, so images follow that view's zoom and
** screen scale. The view's store makes and frees them.
*/
#pragma once

#include "boxes/base/jbox_geometry.h"

#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/types.h"

/* The "boxlayer" record (nobox). */
typedef struct _boxlayer {
    object l_ob;
    symbol *name;
    double width, height;  /* canvas units when the image was made; 0 at first */
    double zoom;           /* the view's zoom at the last start */
    double scale;          /* the image's zoom: the view's, at most 4 */
    t_jsurface *surface;   /* owned; null when none */
    t_jgraphics *context;  /* owned, between start and end; else null */
    qlong invalid;         /* 1: the image must be painted again; 1 at first */
} t_boxlayer;

extern "C" {

/* Makes the class ("invalidate" marks the layer stale); once. */
void boxlayer_initclass(void);
/* A layer named name, with no image and marked stale. */
t_boxlayer *boxlayer_new(symbol *name);
/* Destroys the context, then the image. */
void boxlayer_free(t_boxlayer *x);

/* The view's layer of that name for the box, made on first request; null
   when an argument is null or the view shows no such box. */
t_boxlayer *jbox_get_layer(object *box, object *view, symbol *name);
/* Starting, ending, painting, invalidating and removing a layer:
   qor/jbox.h (jbox_start_layer ...). */

} // extern "C"
