/*
** boxes/objectbox/placeholder_box.h
** The placeholder box ("juibogus", box namespace): stands where a box's
** own class could not be made, keeps its whole box dictionary and paints
** a hatched frame naming the class it stands for.
*/
#pragma once

#include "qor/jbox.h"

extern "C" {

/* The box record, then the class it stands for (attribute "realclass")
   and the clone of the dictionary it was made from, owned by the box. */
typedef struct _juibogus {
    jbox b;
    symbol *realclass;
    struct _dictionary *kept;
} juibogus;

/* Needs a box dictionary as the first argument, else null. */
void *juibogus_new(symbol *classname, qlong argc, atom *argv);
void juibogus_free(juibogus *x);
/* The class it stands for; "(juibogus)" is painted when it has none. */
void juibogus_postname(juibogus *x, symbol **name);
/* Copies the class it stands for into name (at least 256 bytes). */
void juibogus_helpname(juibogus *x, char *name);
/* Frame, hatching in "object_bogus_color" and the class name into the
   view's drawing context; nothing outside a paint. */
void juibogus_paint(juibogus *x, object *view);

} // extern "C"
