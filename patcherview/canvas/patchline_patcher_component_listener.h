/*
** patcherview/canvas/patchline_patcher_component_listener.h
** The patch line under the pointer in an unlocked view: lit while the
** pointer is on it, with a resize cursor over a segment between two of
** its corners.
*/
#pragma once

#include "patcherview/canvas/patcher_component_listener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatchlineComponent;

class PatchlinePatcherComponentListener : public PatcherComponentListener, public juce::Timer {
public:
    explicit PatchlinePatcherComponentListener(PatcherComponent *canvas) : canvas_(canvas) {}
    ~PatchlinePatcherComponentListener() override;

    void mouseEnterOutletArea(PatcherComponent *) override { handleMouseExitLine(); }
    void mouseEnterInletArea(PatcherComponent *) override { handleMouseExitLine(); }
    void mouseEnterBox(PatcherComponent *) override { handleMouseExitLine(); }
    void mouseEnterLine(PatcherComponent *pc) override;
    void mouseDownOverLine(PatcherComponent *) override {}
    void mouseUpOverLine(PatcherComponent *) override {}
    void mouseExitLine(PatcherComponent *) override { handleMouseExitLine(); }
    void freeingLine(PatcherComponent *pc, juce::Component *line) override;
    void timerCallback() override { stopTimer(); }

    void handleMouseExitLine();
    PatchlineComponent *getLine() const;

private:
    PatcherComponent *canvas_;
    juce::Component::SafePointer<juce::Component> line_;
};
