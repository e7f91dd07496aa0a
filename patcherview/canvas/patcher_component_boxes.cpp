/*
** patcherview/canvas/patcher_component_boxes.cpp
** The canvas's side of its box components: filing them by box, letting
** go of one that dies, and the box that holds an unlocked interaction.
*/
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/selected_component_set.h"

#include "patcherview/components/box_component.h"

void PatcherComponent::setBoxComponentForBox(object *box, BoxComponent *component) {
    if (!box_table_ || !box)
        return;
    if (component)
        hashtab_storeflags(box_table_, box, component, HASHTAB_DATA);
    else
        hashtab_chuckkey(box_table_, box);
}

void PatcherComponent::notifyBoxComponentIsAboutToDie(BoxComponent *component, object *box) {
    if (box_table_ && box && boxComponentFromBox(box) == component)
        hashtab_chuckkey(box_table_, box);
    if (use_box_ == component)
        use_box_ = nullptr;
    if (edit_box_ == component)
        edit_box_ = nullptr;
    if (learning_focus_ == component)
        learning_focus_ = nullptr;
    if (group_individual_ == component)
        group_individual_ = nullptr;
    // A box freed in the middle of a move or size leaves the gesture.
    std::erase(current_boxes_, component);
    forgetDragoverFeedbackFor(component);
    freeBoxSizingComponentsForBoxComponent(component);
    if (box_selection_)
        box_selection_->forget(component);
}

void PatcherComponent::setCurrentUseBox(BoxComponent *box) {
    if (use_box_ == box)
        return;
    BoxComponent *old = use_box_;
    use_box_ = box;
    if (old)
        old->repaint();
    if (box)
        box->repaint();
}
