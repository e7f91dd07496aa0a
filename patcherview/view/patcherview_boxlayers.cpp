/*
** patcherview/view/patcherview_boxlayers.cpp
** The view's answers about its canvas and the layers its box components
** keep: box code reaches its layers in a view through these messages.
*/
#include "patcherview/view/patcherview_object.h"

#include "boxes/layers/box_layer.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/box_component.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/object.h"

namespace {

// The lookup that the box messages below start from. Null covers a missing view, a view without a
// canvas, and a null answer from the canvas for that box.
BoxComponent *component_of(patcherview *x, object *box) {
    return x && x->v_component ? x->v_component->boxComponentFromBox(box) : nullptr;
}

// Widened to pointer size before the cast, so -1 is still -1 when the caller turns the pointer
// back into an integer.
void *answer(long value) { return reinterpret_cast<void *>(qlong(value)); }

void *getboxlayer(patcherview *x, object *box, symbol *name) {
    BoxComponent *c = component_of(x, box);
    return c ? c->getLayer(name, true) : nullptr;
}

void *invalidateboxlayer(patcherview *x, object *box, symbol *name) {
    BoxComponent *c = component_of(x, box);
    // Here -1 stands for no component in this view. With a component, its own result is passed
    // through unchanged.
    return answer(c ? c->invalidateLayer(name) : -1);
}

void *invalidateallboxlayers(patcherview *x, object *box) {
    BoxComponent *c = component_of(x, box);
    if (!c)
        return answer(-1);
    // This call gives no result to pass on, so 0 is answered for having reached the component.
    c->invalidateAllLayers();
    return answer(0);
}

void *removeboxlayer(patcherview *x, object *box, symbol *name) {
    BoxComponent *c = component_of(x, box);
    return answer(c ? c->removeLayer(name) : -1);
}

// Handed out as the canvas's own type, so the receiver must cast back to that type. The two
// component messages below convert to juce::Component first and must be cast back to that instead,
// as the two addresses need not be equal.
void *patchercomponent(patcherview *x) { return x ? x->v_component : nullptr; }

// The components the input layer sets cursors on.
void *boxcomponent(patcherview *x, object *box) {
    return static_cast<juce::Component *>(component_of(x, box));
}

void *patchercontentcomponent(patcherview *x) {
    return x && x->v_component ? static_cast<juce::Component *>(x->v_component->getContentComponent())
                               : nullptr;
}

} // namespace

namespace qor {

void patcherview_boxlayers_initclass(qorclass *c) {
    boxlayer_initclass();
    // These methods take raw C arguments and not atoms, so a caller must match each signature by
    // itself.
    class_addmethod(c, as_method(getboxlayer), "getboxlayer", ATOM_CANT, 0);
    class_addmethod(c, as_method(invalidateboxlayer), "invalidateboxlayer", ATOM_CANT, 0);
    class_addmethod(c, as_method(invalidateallboxlayers), "invalidateallboxlayers", ATOM_CANT, 0);
    class_addmethod(c, as_method(removeboxlayer), "removeboxlayer", ATOM_CANT, 0);
    class_addmethod(c, as_method(patchercomponent), "patchercomponent", ATOM_CANT, 0);
    class_addmethod(c, as_method(boxcomponent), "boxcomponent", ATOM_CANT, 0);
    class_addmethod(c, as_method(patchercontentcomponent), "patchercontentcomponent", ATOM_CANT, 0);
}

} // namespace qor
