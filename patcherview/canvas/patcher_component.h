/*
** patcherview/canvas/patcher_component.h
** The component that draws and edits one patcher view, in its least
** form: it knows its patcher and view, holds the zoom factor, converts
** its own pixel positions to canvas coordinates and answers the
** outermost canvas around it. The viewport, content component, layers
** and box and line components grow here.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent : public juce::Component {
public:
    PatcherComponent(object *patcher, object *patcherview);
    ~PatcherComponent() override;

    object *getPatcher() const { return patcher_; }
    object *getPatcherView() const { return view_; }

    // Until the canvas lays out its children there is nothing to place.
    void initBoundsAndVisibility();

    double getZoomFactor() const { return zoom_; }
    // False, and nothing changes, unless the factor is a positive finite
    // number: a zero or NaN factor would make every conversion below
    // divide by nothing.
    bool setZoomFactor(double zoom);

    // A position in this component's pixels as a canvas point.
    juce::Point<double> componentPositionToCanvas(juce::Point<float> position) const;

    // The outermost canvas among this one's parents (a view shown inside
    // a box is a canvas inside another), or this one.
    PatcherComponent *getTopLevelPatcherComponent();

private:
    object *patcher_;
    object *view_;
    double zoom_ = 1.0;
};
