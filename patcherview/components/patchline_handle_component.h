/*
** patcherview/components/patchline_handle_component.h
** The small circle near one end of a selected patch line: dragging it
** detaches that end to reconnect it elsewhere. Its line component owns
** it; the canvas does the reconnecting, so its pointer events go there.
*/
#pragma once

#include "patcherview/components/zoomable_component.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;
class PatchlineComponent;

class PatchlineHandleComponent : public ZoomableComponent {
public:
    // pointIndex: 0 for the outlet end, the line's last point index for
    // the inlet end.
    PatchlineHandleComponent(PatcherComponent *canvas, PatchlineComponent *line, int pointIndex);
    ~PatchlineHandleComponent() override;

    void update() { updateComponentBounds(); }
    PatchlineComponent *getLineComponent() const { return line_; }
    // The line that now owns the handle (a reconnect may move it).
    void setLineComponent(PatchlineComponent *line) { line_ = line; }
    bool getIsOnOutletSide() const { return point_index_ == 0; }
    // The box and the outlet or inlet number at this end; null and -1
    // without a line.
    object *getBox() const;
    long getIndex() const;
    int getPointIndex() const { return point_index_; }
    // The handle's segment along the path (canvas units): first point,
    // second point; and its centre. Valid after getBoundsCanvasRelative.
    juce::Line<float> getSegment() const { return segment_; }
    juce::Point<float> getCentre() const { return centre_; }

    // The copying cursor while Option is held, else the normal one.
    void updateMouseCursor();
    // An arrow with a plus: the toolkit's own copying cursor decodes its
    // image with a fault on this platform, so the handle draws its own.
    static const juce::MouseCursor &copyingCursor();
    void updatePath();

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void visibilityChanged() override;

    // Where along a path of length L a handle's segment starts (c, at
    // least -3 for lines shorter than 17.4, else 3.6); negative for a
    // line too short to hold the handle on its path.
    static double endOffsetForLength(double length);

private:
    object *line() const;

    PatcherComponent *canvas_; // not owned
    PatchlineComponent *line_; // not owned; it owns this handle
    int point_index_;
    juce::Point<float> centre_;
    juce::Line<float> segment_;
    std::unique_ptr<juce::Path> circle_;
    juce::Colour stroke_, fill_;
};
