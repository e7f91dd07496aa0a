/*
** patcherview/components/zoom_controller.cpp
** The zoom of one canvas and the conversions between canvas, world and
** component coordinates. Every conversion to pixels rounds to the
** nearest integer; the way back is exact.
*/
#include "patcherview/components/zoom_controller.h"

#include "patcherview/components/zoomable_component.h"

#include <algorithm>
#include <cmath>

ZoomController::ZoomController(juce::Component *notified, juce::Component *world)
    : notified_(notified), world_(world) {}

void ZoomController::ZoomTo(double zoom) {
    zoom_ = zoom;
    transform_ = juce::AffineTransform::scale(float(zoom));
    inverse_ = transform_.inverted();
    notifyZoom(notified_);
}

// A parent is placed before its children, which are placed in its
// coordinates.
void ZoomController::notifyZoom(juce::Component *c) {
    if (!c)
        return;
    if (auto *zoomable = dynamic_cast<ZoomableComponent *>(c))
        zoomable->updateComponentBounds();
    for (int i = c->getNumChildComponents(); --i >= 0;)
        notifyZoom(c->getChildComponent(i));
}

void ZoomController::componentPositionToCanvas(juce::Component *c, int x, int y, double &cx,
                                               double &cy) const {
    juce::Point<int> world = c && world_ ? world_->getLocalPoint(c, juce::Point<int>(x, y))
                                         : juce::Point<int>(x, y);
    worldToCanvas(world.x, world.y, cx, cy);
}

void ZoomController::canvasToComponentPosition(juce::Component *c, double cx, double cy, int &x,
                                               int &y) const {
    canvasToWorld(cx, cy, x, y);
    if (c && world_) {
        juce::Point<int> local = c->getLocalPoint(world_, juce::Point<int>(x, y));
        x = local.x;
        y = local.y;
    }
}

// The transform is held in floats by the toolkit; the arithmetic here is
// in doubles so that large canvas coordinates keep their units.
// A coordinate no int can hold (or not a number at all) is clamped first:
// converting it would be undefined, and a document may hold such numbers.
void ZoomController::canvasToWorld(double cx, double cy, int &x, int &y) const {
    auto pixels = [this](double c, int origin) {
        const double limit = 1073741824.0; // 2^30, with room for the origin
        double p = zoom_ * c;
        p = std::isnan(p) ? 0.0 : std::clamp(p, -limit, limit);
        return int(std::lround(p)) + origin;
    };
    x = pixels(cx, origin_x_);
    y = pixels(cy, origin_y_);
}

void ZoomController::worldToCanvas(int x, int y, double &cx, double &cy) const {
    cx = double(x - origin_x_) / zoom_;
    cy = double(y - origin_y_) / zoom_;
}
