/*
** patcherview/view/patcherview_mouse_listener.h
** Hands the pointer events of a view's canvas to an object as messages
** with the point in canvas coordinates and the program's modifier bits.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;
struct patcherview;

class PatcherviewMouseListener : public juce::MouseListener {
public:
    // Listens to the view's canvas and everything inside it.
    PatcherviewMouseListener(patcherview *view, object *target);
    // Leaves the canvas when the canvas is still there.
    ~PatcherviewMouseListener() override;

    void mouseMove(const juce::MouseEvent &event) override;
    void mouseEnter(const juce::MouseEvent &event) override;
    void mouseExit(const juce::MouseEvent &event) override;
    void mouseDown(const juce::MouseEvent &event) override;
    void mouseDrag(const juce::MouseEvent &event) override;
    void mouseUp(const juce::MouseEvent &event) override;
    void mouseDoubleClick(const juce::MouseEvent &event) override;
    void mouseWheelMove(const juce::MouseEvent &event,
                        const juce::MouseWheelDetails &details) override;

    object *getTarget() const { return target_; }

    void sendMouseMessage(const juce::MouseEvent &event, const char *name);
    void getMouseCoordinatesAndModifiers(const juce::MouseEvent &event, qpt *point,
                                         qlong *modifiers);
    void sendMouseWheelMessage(const juce::MouseEvent &event,
                               const juce::MouseWheelDetails &details);

private:
    patcherview *view_;
    object *target_;
    juce::Component::SafePointer<PatcherComponent> canvas_;
};
