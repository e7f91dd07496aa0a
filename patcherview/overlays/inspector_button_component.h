/*
** patcherview/overlays/inspector_button_component.h
** The round button at a hovered box's left edge that opens the box's
** action menu: 18 screen pixels at any zoom, four fifths of it outside
** the box, following the box as it moves or is resized.
*/
#pragma once

#include "patcherview/components/zoomable_component.h"

class BoxComponent;

class InspectorButtonComponent : public ZoomableComponent, public juce::ComponentListener {
public:
    static constexpr double kScreenSize = 18;

    // Marks the box as having the button; the caller adds and places it.
    explicit InspectorButtonComponent(BoxComponent *box);
    ~InspectorButtonComponent() override;

    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    using ZoomableComponent::paint;
    // In screen pixels: the zoom is already in the button's size.
    void paint(juce::Graphics &g, const juce::AffineTransform &) override;
    void componentMovedOrResized(juce::Component &, bool, bool) override;

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &) override;

    BoxComponent *getBoxComponent() const { return box_; }
    bool isPressed() const { return pressed_ != 0; }

private:
    char pressed_ = 0;
    BoxComponent *box_;
    juce::DropShadowEffect shadow_;
};
