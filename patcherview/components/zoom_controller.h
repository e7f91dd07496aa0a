/*
** patcherview/components/zoom_controller.h
** One per canvas: turns the canvas rectangles that zoomable components
** ask for into component bounds at the current zoom, and converts points
** between canvas coordinates (doubles, the patcher's geometry at zoom 1)
** and world coordinates (ints, pixels of the large canvas component).
** world = round(zoom x canvas) + origin offset (32768, 32768), so that
** canvas points with negative coordinates still lie inside the canvas
** component.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZoomController {
public:
    static constexpr int canvas_origin_offset = 32768;
    // Past this many pixels from the canvas origin the toolkit's float
    // geometry no longer holds whole pixels, and integer bounds overflow
    // soon after: nothing on the canvas is drawn or reached beyond it.
    static constexpr double pixel_limit = 16777216.0; // 2^24

    // notified: the component whose tree a zoom change walks (the patcher
    // component); world: the component whose pixels are world coordinates.
    ZoomController(juce::Component *notified, juce::Component *world);

    // Takes the factor and moves every zoomable component under the
    // notified component (one walk of the tree).
    void ZoomTo(double zoom);
    // c's bounds if it is zoomable, then its children's, last child first.
    void notifyZoom(juce::Component *c);

    double getZoomFactor() const { return zoom_; }
    const juce::AffineTransform &getZoomTransform() const { return transform_; }
    const juce::AffineTransform &getInverseZoomTransform() const { return inverse_; }
    int getCanvasOriginX() const { return origin_x_; }
    int getCanvasOriginY() const { return origin_y_; }
    juce::Component *getWorldComponent() const { return world_; }

    // Milliseconds over which zoomable components animate to new bounds;
    // 0 moves them at once.
    int getFadeTime() const { return fade_time_; }
    void setFadeTime(int ms) { fade_time_ = ms; }

    void componentPositionToCanvas(juce::Component *c, int x, int y, double &cx, double &cy) const;
    void canvasToComponentPosition(juce::Component *c, double cx, double cy, int &x, int &y) const;
    void canvasToWorld(double cx, double cy, int &x, int &y) const;
    void worldToCanvas(int x, int y, double &cx, double &cy) const;

private:
    juce::Component *notified_;
    juce::Component *world_;
    double zoom_ = 1.0;
    juce::AffineTransform transform_, inverse_;
    int origin_x_ = canvas_origin_offset;
    int origin_y_ = canvas_origin_offset;
    int fade_time_ = 0;
};
