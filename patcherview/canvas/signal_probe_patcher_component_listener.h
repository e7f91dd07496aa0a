/*
** patcherview/canvas/signal_probe_patcher_component_listener.h
** Resting on a signal line with probing on shows its channels in a
** bubble the audio engine draws into, refreshed every 100 ms; the bubble
** hears the keys of the component that had the focus. Other lines are
** only told a probe started, so their sources can mark what they send.
*/
#pragma once

#include "patcherview/canvas/patcher_component_listener.h"
#include "patcherview/canvas/signal_bubble_component.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SignalProbePatcherComponentListener : public PatcherComponentListener, public juce::Timer {
public:
    explicit SignalProbePatcherComponentListener(PatcherComponent *canvas);
    ~SignalProbePatcherComponentListener() override;

    void mouseEnterLine(PatcherComponent *pc) override;
    void mouseExitLine(PatcherComponent *pc) override;
    void mouseEnterLineLocked(PatcherComponent *pc) override { mouseEnterLine(pc); }
    void mouseExitLineLocked(PatcherComponent *pc) override { mouseExitLine(pc); }
    void freeingLine(PatcherComponent *pc, juce::Component *line) override;
    // Every 100 ms: the bubble redraws, and every third time the engine
    // is told a fresh frame is due (the tick).
    void timerCallback() override;

    SignalBubbleComponent *getBubble() const { return bubble_.getComponent(); }
    juce::Component *getProbedLine() const { return line_; }
    juce::Component *getKeyHost() const { return key_host_.getComponent(); }

private:
    void dropBubble();

    juce::Component::SafePointer<SignalBubbleComponent> bubble_;
    juce::Component *line_ = nullptr; // not owned: forgotten when freed
    char started_ = 0;
    PatcherComponent *canvas_;
    juce::Component::SafePointer<juce::Component> key_host_;
};
