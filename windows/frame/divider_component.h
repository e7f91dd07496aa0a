/*
** windows/frame/divider_component.h
** The 3-pixel bar between a patcher and its drawer: dragging it left
** widens the drawer; it paints in the toolbar divider colour of its
** window's active state. It never takes the keyboard focus.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DividerComponentListener;
class DrawerComponent;

class DividerComponent : public juce::Component {
public:
    static constexpr int width = 3;

    DividerComponent(DrawerComponent *drawer, DividerComponentListener *listener);

    void paint(juce::Graphics &g) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

    // Whether the first top-level window above counts as active: the
    // active window, the active document window or a floating one.
    bool isWindowActive() const;
    // False while the view of the frame says "drawer_cantresize".
    bool canResize() const;

private:
    juce::Rectangle<int> dragStartBounds_;
    bool dragging_ = false;
    DrawerComponent *drawer_;
    DividerComponentListener *listener_;
};
