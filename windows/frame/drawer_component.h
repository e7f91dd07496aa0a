/*
** windows/frame/drawer_component.h
** The drawer at the right of a patcher window: it shows another view's
** component (the info window, the console, the other drawer tabs) over
** its whole area and keeps the width the user last gave it, which its
** drawer controller stores as "drawerwidth".
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherFrameComponent;

class DrawerComponent : public juce::Component {
public:
    // Sized to the controller's "drawerwidth" by the frame's height.
    explicit DrawerComponent(PatcherFrameComponent *frame);

    void setContentComponent(juce::Component *content);
    juce::Component *getContentComponent() const { return content_.getComponent(); }
    object *getDrawerController() const { return controller_; }
    int getSavedWidth() const { return savedWidth_; }
    void setSavedWidth(int width) { savedWidth_ = width; }
    // Keeps the width as saved and stores it in the controller.
    void storeWidth(int width);

    void resized() override;

private:
    PatcherFrameComponent *frame_;
    juce::Component::SafePointer<juce::Component> content_;
    object *controller_;
    int32_t savedWidth_ = 0;
};
