/*
** patcherview/components/selectable_component.h
** What box and patch-line components share so the canvas can select
** them: the object they stand for, its kind, whether it may be selected
** now, and a word when its selection changes.
*/
#pragma once

#include "patcherview/components/zoomable_component.h"

#include "qor/types.h"

class PatcherComponent;

class SelectableComponent : public ZoomableComponent {
public:
    explicit SelectableComponent(PatcherComponent *canvas);
    ~SelectableComponent() override;

    // The box or line this component shows.
    virtual object *getObject() = 0;
    // "box" or "patchline".
    virtual symbol *getType() = 0;
    virtual bool canSelect();
    virtual void selectionStatusChanged(bool selected);

    using ZoomableComponent::paint;
    using ZoomableComponent::paintOverChildren;
    // Draws nothing: each kind of component paints itself.
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;

    PatcherComponent *getPatcherComponent() const { return canvas_; }

private:
    PatcherComponent *canvas_;
};
