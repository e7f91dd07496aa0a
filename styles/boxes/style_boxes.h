/*
** styles/boxes/style_boxes.h
** The box classes of the styles: "filldemo", which edits a gradient fill
** with handles on the box, and "rectbar", the bar of coloured segments the
** format palette shows for attributes set locally.
*/
#pragma once

#include "qor/jbox.h"
#include "qor/object.h"

extern "C" {

/* Once; "filldemo" is made by the style class set-up. */
void filldemo_initclass(void);
void rectbar_initclass(void);

} // extern "C"

namespace qor {

/* The first steps of both constructors: a box of the class made from the
   creation dictionary that starts the arguments, holding itself as its
   object. Null without a dictionary or when the box cannot be made; the
   caller then sets its fields, processes *d and makes the box ready. */
template <class Box> Box *style_box_new(qorclass *c, qlong flags, qlong argc, atom *argv, dictionary **d) {
    *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!*d)
        return nullptr;
    auto *x = static_cast<Box *>(object_alloc(c));
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, flags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.b_object = &x->b.b_ob;
    return x;
}

} // namespace qor
