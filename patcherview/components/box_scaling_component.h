/*
** patcherview/components/box_scaling_component.h
** The overlay that scales the selected boxes (mode 0) or the space between
** them (mode 1), one at most per canvas, in its tools layer. In this form
** it only remembers its mode and the boxes it was given: its handles and
** drawing come with the scaling work.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class PatcherComponent;

class BoxScalingComponent : public juce::Component {
public:
    enum Mode { Scale = 0, Space = 1 };

    BoxScalingComponent(PatcherComponent *canvas, Mode mode, long count, atom *boxes, bool show);
    Mode getMode() const { return mode_; }
    PatcherComponent *getCanvas() const { return canvas_; }
    // The boxes the overlay acts on (the selection takes it over).
    void setBoxes(const std::vector<object *> &boxes) { boxes_ = boxes; }
    const std::vector<object *> &getBoxes() const { return boxes_; }

private:
    PatcherComponent *canvas_;
    Mode mode_;
    std::vector<object *> boxes_;
};
