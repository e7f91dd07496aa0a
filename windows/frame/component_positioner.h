/*
** windows/frame/component_positioner.h
** Keeps one edge of a component on an edge of another while that one
** moves or resizes. Kinds: 0 right edge to the reference's left edge,
** 1 left edge to its right edge, 2 bottom edge to its top edge, 3 top
** edge to its bottom edge. Both components share a parent.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ComponentPositioner : public juce::ComponentListener {
public:
    ComponentPositioner(juce::Component *reference, juce::Component *positioned, int kind,
                        bool keepSize);
    ~ComponentPositioner() override;

    void updateBounds();
    void componentMovedOrResized(juce::Component &component, bool wasMoved, bool wasResized) override;

    int getOffset() const { return offset_; }
    void setOffset(int offset) { offset_ = offset; }

private:
    juce::Component::SafePointer<juce::Component> reference_;
    juce::Component *positioned_;
    int32_t kind_;
    int32_t keepSize_;
    int32_t offset_ = 0;
};
