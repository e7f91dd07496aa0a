/*
** patcherview/canvas/event_probe_patcher_component_listener.h
** Resting on a message line in a patcher of the box namespace, with
** event probing on, shows the last message that passed through it, and
** follows new ones while the pointer stays; Option also posts the text.
*/
#pragma once

#include "patcherview/canvas/patcher_component_listener.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MyBubbleMessageComponent;

class EventProbePatcherComponentListener : public PatcherComponentListener, public juce::Timer {
public:
    explicit EventProbePatcherComponentListener(PatcherComponent *canvas);
    ~EventProbePatcherComponentListener() override;

    void mouseEnterLine(PatcherComponent *pc) override;
    void mouseExitLine(PatcherComponent *pc) override;
    void mouseEnterLineLocked(PatcherComponent *pc) override { mouseEnterLine(pc); }
    void mouseExitLineLocked(PatcherComponent *pc) override { mouseExitLine(pc); }
    void freeingLine(PatcherComponent *pc, juce::Component *line) override;
    void lineWatchpointGotMessage(PatcherComponent *pc, juce::Component *line) override;
    // The pause after entering a line has passed: the bubble shows.
    void timerCallback() override;

    // The last message as text: "no data" without one, the selector left
    // out for int, float and list, " ..." when more atoms were sent.
    static void getProbeValues(object *line, juce::String &text);
    // Posted as it stands (never as a format), attributed to the object
    // of the line's source box.
    static void print(object *line, const juce::String &text);
    MyBubbleMessageComponent *getBubble() const;
    juce::Component *getProbedLine() const { return line_; }

private:
    juce::Component::SafePointer<juce::Component> bubble_;
    juce::Component *line_ = nullptr; // not owned: forgotten when freed
    PatcherComponent *canvas_;
    juce::Rectangle<int> anchor_;
    symbol *namespace_;
};
