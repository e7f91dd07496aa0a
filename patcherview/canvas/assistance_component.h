/*
** patcherview/canvas/assistance_component.h
** While the pointer rests on an inlet or outlet: a child of the canvas
** that draws nothing and owns the bubble describing that inlet or outlet
** (or, with assistance bubbles off, the clue window's text).
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MyBubbleMessageComponent;
class PatcherComponent;

class AssistanceComponent : public juce::Component {
public:
    explicit AssistanceComponent(PatcherComponent *canvas);
    ~AssistanceComponent() override;
    // Shows the assistance of the inlet or outlet the pointer is near.
    void show();
    MyBubbleMessageComponent *getBubble() const;

private:
    PatcherComponent *canvas_;
    juce::Component::SafePointer<juce::Component> bubble_;
    bool to_clue_ = false;
};
