/*
** patcherview/canvas/assistance_patcher_component_listener.h
** The assistance of the inlet or outlet under the pointer, after a
** delay, and the connecting hint in the clue window.
*/
#pragma once

#include "patcherview/canvas/patcher_component_listener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

// Declares a canvas listener that is also a JUCE timer, so entering an inlet or outlet and the
// delayed callback are separate calls that meet through the fields below.
class AssistanceComponent;

class AssistancePatcherComponentListener : public PatcherComponentListener, public juce::Timer {
public:
    AssistancePatcherComponentListener();
    // Defined out of line because assistance_ holds a type that is incomplete here; the unique_ptr
    // can be destroyed only where AssistanceComponent is complete.
    ~AssistancePatcherComponentListener() override;

    void mouseEnterOutletArea(PatcherComponent *pc) override;
    void mouseExitOutletArea(PatcherComponent *pc) override;
    void mouseEnterInletArea(PatcherComponent *pc) override;
    void mouseExitInletArea(PatcherComponent *pc) override;
    void mouseConnectBegin(PatcherComponent *pc) override;
    void mouseConnectEnd(PatcherComponent *pc) override;
    void timerCallback() override;

    void makeAssistanceComponent(PatcherComponent *pc);
    // Lends the component, which stays owned by this listener; null while none is held.
    AssistanceComponent *getAssistanceComponent() const { return assistance_.get(); }

private:
    void enter(PatcherComponent *pc, bool outlet);
    void freeAssistance();

    std::unique_ptr<AssistanceComponent> assistance_;
    bool connecting_ = false;
    // A raw pointer: unlike a SafePointer, it does not become null when the canvas is deleted.
    PatcherComponent *pending_ = nullptr;
    juce::Component *last_box_ = nullptr; // compared only
    uint32_t last_time_ = 0;
    bool entered_ = false;
};
