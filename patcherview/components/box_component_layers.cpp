/*
** patcherview/components/box_component_layers.cpp
** The named layers a box keeps in one view: images it paints once and
** copies until they are declared stale.
*/
#include "patcherview/components/box_component.h"

#include "boxes/layers/box_layer.h"

#include "qor/atom.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

_boxlayer *BoxComponent::getLayer(symbol *name, bool create) {
    if (!name)
        return nullptr;
    if (!layers_)
        layers_ = hashtab_new(0);
    if (!layers_)
        return nullptr;
    void *found = nullptr;
    if (hashtab_lookup(layers_, name, &found) == QERR_NONE && found)
        return static_cast<_boxlayer *>(found);
    if (!create)
        return nullptr;
    boxlayer_initclass();
    atom a;
    atom_setsym(&a, name);
    auto *layer = static_cast<_boxlayer *>(
        object_new_typed(gensym("nobox"), gensym("boxlayer"), 1, &a));
    if (!layer)
        return nullptr;
    if (hashtab_store(layers_, name, layer) != QERR_NONE) {
        object_free(layer);
        return nullptr;
    }
    return layer;
}

long BoxComponent::removeLayer(symbol *name) {
    if (!layers_)
        return -1;
    return hashtab_delete(layers_, name) == QERR_NONE ? 0 : -1;
}

long BoxComponent::invalidateLayer(symbol *name) {
    _boxlayer *layer = getLayer(name, false);
    if (!layer)
        return -1;
    object_method(layer, gensym("invalidate"));
    return 0;
}

void BoxComponent::invalidateAllLayers() {
    if (layers_)
        hashtab_methodall(layers_, gensym("invalidate"));
}

void BoxComponent::invalidateFrame() {
    // The layers are this component's own: the box's invalidation would
    // come back here through the view.
    invalidateLayer(box_component_framelayername());
    invalidateLayer(box_component_bglayername());
}
