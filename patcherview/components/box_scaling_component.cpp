/*
** patcherview/components/box_scaling_component.cpp
** The box scaling overlay's least form: a component that draws nothing
** and lets every click through.
*/
#include "patcherview/components/box_scaling_component.h"

#include "qor/atom.h"

BoxScalingComponent::BoxScalingComponent(PatcherComponent *canvas, Mode mode, long count,
                                         atom *boxes, bool show)
    : canvas_(canvas), mode_(mode) {
    for (long i = 0; boxes && i < count; i++)
        if (auto *box = static_cast<object *>(atom_getobj(boxes + i)))
            boxes_.push_back(box);
    setInterceptsMouseClicks(false, false);
    setVisible(show);
}
