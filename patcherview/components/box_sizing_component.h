/*
** patcherview/components/box_sizing_component.h
** One square sizing handle on the outline of a selected box. The box
** selection makes them through the canvas, which owns them and does the
** sizing: a press on a handle reaches the canvas as a sizing hit with the
** handle's mode. Handles follow their box component's moves.
*/
#pragma once

#include "patcherview/components/sizing_mode.h"
#include "patcherview/components/zoomable_component.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BoxComponent;

class BoxSizingComponent : public ZoomableComponent, public juce::ComponentListener {
public:
    // mode: the edges a drag changes; position: where the handle sits.
    BoxSizingComponent(BoxComponent *box, SizingMode mode, SizingMode position);
    ~BoxSizingComponent() override;

    BoxComponent *getBoxComponent() const { return box_; }
    SizingMode getMode() const { return mode_; }
    SizingMode getPosition() const { return position_; }

    // The side of a handle in canvas units: 8, or 2 / zoom where 8 units
    // would be less than 2 pixels.
    static double getSquareSizeForBox(BoxComponent *box);
    // The handle at a position, centred on the middle line of the box's
    // border at that corner or edge midpoint (canvas units).
    static void getBoundsCanvasRelativeForBox(BoxComponent *box, SizingMode position, double &x,
                                              double &y, double &w, double &h);

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;

    // The cursor a handle of that mode shows.
    static juce::MouseCursor::StandardCursorType cursorForMode(SizingMode mode);

private:
    BoxComponent *box_; // not owned
    SizingMode mode_;
    SizingMode position_;
};
