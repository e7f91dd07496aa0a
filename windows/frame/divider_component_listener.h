/*
** windows/frame/divider_component_listener.h
** What a drawer's divider tells the frame while it is dragged. The frame
** is never deleted through this interface, so it has no virtual
** destructor: the slot order stays the three operations alone.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

class DividerComponentListener {
public:
    virtual void dividerBarDragStart() = 0;
    virtual void dividerBarDragged(int newWidth, int height) = 0;
    virtual void dividerBarDragStop(const juce::Rectangle<int> &startBounds) = 0;

protected:
    ~DividerComponentListener() = default;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
