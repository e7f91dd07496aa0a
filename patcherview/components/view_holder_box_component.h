/*
** patcherview/components/view_holder_box_component.h
** The component of a box that shows a patcher view inside itself: the
** contained view draws the content, this component only a frame, and in a
** locked patcher clicks may pass through the empty parts of the inner
** patcher to what lies behind the box.
*/
#pragma once

#include "patcherview/components/box_component.h"

class ViewHolderBoxComponent : public BoxComponent {
public:
    ViewHolderBoxComponent(PatcherComponent *canvas, object *box);
    ~ViewHolderBoxComponent() override;

    using BoxComponent::paint;
    using BoxComponent::paintOverChildren;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform) override;
    bool hitTest(int x, int y) override;
    bool doesDisplayPatcherView() override;
    // The box view owns the contained component: it is only let go.
    void forgetContainedComponent() override;
    bool lockedDragScroll() const;

private:
    object *outerView() const;
    bool viewLocked() const;
    // Nothing of the inner patcher lies under this component's point.
    bool innerPatcherEmptyAt(int x, int y) const;
};
