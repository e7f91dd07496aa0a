/*
** patcherview/components/box_scaling_component.h
** A frame with eight handles around a set of boxes: dragging a handle
** scales the boxes' positions and sizes (mode Scale) or only their
** positions (mode Space), Command swapping the two; dragging inside the
** frame moves them. Lines joined at both ends inside the set keep their
** corners in proportion. One at most per canvas, in its
** hide-when-dragging layer; box groups use it as their frame.
*/
#pragma once

#include "patcherview/components/sizing_mode.h"
#include "patcherview/components/zoomable_component.h"

#include "qor/geometry.h"
#include "qor/types.h"

#include <vector>

class MyBubbleMessageComponent;
class PatcherComponent;

class BoxScalingComponent : public ZoomableComponent {
public:
    enum Mode { Scale = 0, Space = 1 };
    // Inside the frame: the boxes move.
    static constexpr int kMovePosition = 8;
    static const SizingMode HandlePositions[8];

    // The boxes given, else the canvas's selected ones. Attached, the
    // overlay shows in the canvas's hide-when-dragging layer.
    BoxScalingComponent(PatcherComponent *canvas, Mode mode, long count, atom *boxes, bool attach);
    ~BoxScalingComponent() override;

    Mode getMode() const { return mode_; }
    Mode getScaleMode() const;
    PatcherComponent *getCanvas() const { return canvas_; }
    // Copies the boxes (replacing the previous ones) and finds the lines
    // joined at both ends among them.
    void updateBoxes(long count, atom *boxes);
    void setBoxes(const std::vector<object *> &boxes);
    std::vector<object *> getBoxes() const;
    void setAllowMoveSizingMode(bool allow) { allow_move_ = allow; }
    void setWantsRectangles(bool wants);
    void setOwnColour(juce::Colour c) {
        own_colour_ = c;
        has_own_colour_ = true;
    }

    // Handle p relative to the frame's top-left corner (canvas units);
    // for the move position the frame itself in canvas coordinates.
    juce::Rectangle<double> getRectangleBounds(int p) const;
    // The handle under a point of this component, kMovePosition inside
    // the frame when moving is allowed, else SIZING_NONE.
    int sizingModeForPosition(int x, int y) const;
    const qrect &getFrame() const { return frame_; }
    bool isDragging() const { return dragging_; }
    int getActivePosition() const { return active_; }
    MyBubbleMessageComponent *getBubble() const;

    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    bool hitTest(int x, int y) override;
    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

    void makeScaleAssistanceComponent();
    void showScaleAssistanceComponentAt(const qrect *frame, const char *text);
    void freeScaleAssistanceComponent();
    void initMidpoints();
    void freeMidpoints();

private:
    void scaleTo(double left, double top, double right, double bottom);
    void showReadout();
    bool scalesSizes() const;

    PatcherComponent *canvas_;
    Mode mode_;
    std::vector<atom> boxes_;
    std::vector<atom> lines_;
    // Each line's corners as they were at the first scaling step.
    std::vector<std::vector<atom>> midpoints_;
    bool midpoints_saved_ = false;
    qrect frame_ = {0, 0, 0, 0};
    qrect press_frame_ = {0, 0, 0, 0};
    double margin_ = 6.0;
    float handle_ = 6.0f;
    bool dragging_ = false;
    int active_ = SIZING_NONE;
    bool has_own_colour_ = false;
    juce::Colour own_colour_;
    bool wants_rectangles_ = true;
    bool allow_move_ = true;
    juce::Component::SafePointer<juce::Component> bubble_;
};
