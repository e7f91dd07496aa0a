/*
** boxes/layers/box_layer.cpp
** The box layer object: its name, the size and zoom its image was made
** at, the image and the context that paints it, and its stale mark.
*/
#include "boxes/layers/box_layer.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

// Registers the layer class once and makes and frees its records. boxlayer_new sets up the class
// itself, so no earlier call to boxlayer_initclass is needed; a new layer has no image and starts
// stale. The class's own constructor and destructor lead to the same boxlayer_new and
// boxlayer_free.
qorclass *g_class = nullptr;
std::once_flag g_once;

void *invalidate(t_boxlayer *x) {
    x->invalid = 1;
    return nullptr;
}

void *layer_make(symbol *, qlong argc, atom *argv) {
    symbol *name = argc > 0 && argv && argv[0].a_type == ATOM_SYM ? argv[0].a_w.w_sym : gensym("");
    return boxlayer_new(name);
}

void make_class() {
    qorclass *c = class_new("boxlayer", qor::as_method(layer_make), qor::as_method(boxlayer_free),
                            sizeof(t_boxlayer), nullptr, ATOM_GIMME, 0);
    // g_class stays null after a failure and call_once does not try again, so boxlayer_new then
    // returns null.
    if (!c)
        return;
    class_addmethod(c, qor::as_method(invalidate), "invalidate", 0);
    class_register(gensym("nobox"), c);
    for (const char *s : {"invalidateboxlayer", "invalidateallboxlayers", "removeboxlayer",
                          "getboxlayer"})
        gensym(s);
    g_class = c;
}

} // namespace

extern "C" {

void boxlayer_initclass(void) { std::call_once(g_once, make_class); }

t_boxlayer *boxlayer_new(symbol *name) {
    boxlayer_initclass();
    auto *x = g_class ? static_cast<t_boxlayer *>(object_alloc(g_class)) : nullptr;
    if (!x)
        return nullptr;
    x->name = name ? name : gensym("");
    x->width = x->height = 0;
    x->zoom = x->scale = 1;
    x->surface = nullptr;
    x->context = nullptr;
    x->invalid = 1;
    return x;
}

void boxlayer_free(t_boxlayer *x) {
    if (!x)
        return;
    // The context paints into the surface, so it goes first. Both pointers are cleared below, so
    // neither is destroyed twice.
    if (x->context)
        jgraphics_destroy(x->context);
    if (x->surface)
        jgraphics_surface_destroy(x->surface);
    x->context = nullptr;
    x->surface = nullptr;
}

} // extern "C"
