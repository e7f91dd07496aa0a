/*
** patcherview/canvas/box_io_component_listener.h
** The inlet or outlet under the pointer lit on its box, and the box under
** the pointer marked as such; Command held shows neither.
*/
#pragma once

#include "patcherview/canvas/patcher_component_listener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BoxComponent;

class BoxIOComponentListener : public PatcherComponentListener {
public:
    void mouseEnterOutletArea(PatcherComponent *pc) override;
    void mouseExitOutletArea(PatcherComponent *pc) override;
    void mouseEnterInletArea(PatcherComponent *pc) override;
    void mouseExitInletArea(PatcherComponent *pc) override;
    void mouseEnterBox(PatcherComponent *pc) override;
    void mouseExitBox(PatcherComponent *pc) override;

private:
    // Weak: a box can go while the pointer is on it.
    juce::Component::SafePointer<juce::Component> box_;
};
