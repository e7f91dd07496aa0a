/*
** patcherview/components/box_component_geometry.cpp
** Where a box component sits: the box's rectangle for the view grown by
** the margin, its children inside the margin, the image buffering that
** follows the zoom, and the refusal of rectangles no pixel can show.
*/
#include "patcherview/components/box_component.h"
#include "patcherview/text/textfield_component.h"

#include "patcherview/canvas/patcher_component.h"

#include "qor/jbox.h"

#include <cmath>

bool box_rect_drawable(const qrect &r, double zoom) {
    const double v[] = {r.x, r.y, r.width, r.height, zoom};
    for (double d : v)
        if (!std::isfinite(d))
            return false;
    if (r.width < 0 || r.height < 0 || zoom <= 0)
        return false;
    const double m = BoxComponent::getMargin();
    const double reach_x = std::max(std::fabs(r.x - m), std::fabs(r.x + r.width + m));
    const double reach_y = std::max(std::fabs(r.y - m), std::fabs(r.y + r.height + m));
    return reach_x * zoom <= ZoomController::pixel_limit &&
           reach_y * zoom <= ZoomController::pixel_limit;
}

int BoxComponent::getMarginForScreen() const {
    const double zoom = getCanvas() ? getCanvas()->getZoomFactor() : 1.0;
    return int(std::lround(zoom * getMargin()));
}

bool BoxComponent::getBoxRect(qrect &r) const {
    r = {};
    if (!box_)
        return false;
    object *view = getView();
    const bool presentation = jbox_get_presentation(box_) != 0;
    const qerr err = presentation && view ? jbox_get_rect_for_view(box_, view, &r)
                                          : jbox_get_patching_rect(box_, &r);
    const double zoom = getCanvas() ? getCanvas()->getZoomFactor() : 1.0;
    if (err != QERR_NONE || !box_rect_drawable(r, zoom)) {
        r = {};
        return false;
    }
    return true;
}

void BoxComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) {
    qrect r{};
    if (!getBoxRect(r)) {
        // Nothing to show and nothing to click: an empty place at the origin.
        x = y = w = h = 0;
        return;
    }
    const double m = getMargin();
    x = r.x - m;
    y = r.y - m;
    w = r.width + 2 * m;
    h = r.height + 2 * m;
}

bool BoxComponent::hitTest(int x, int y) {
    qrect r{};
    if (!getBoxRect(r) || !juce::Component::hitTest(x, y))
        return false;
    PatcherComponent *canvas = getCanvas();
    if (!canvas)
        return true;
    // The margin takes clicks only where the box answers for them (its
    // inlets, outlets and handles); Option turns the line priority over.
    double cx = 0, cy = 0;
    canvas->componentPositionToCanvas(this, x, y, cx, cy);
    const qlong flags = juce::ModifierKeys::currentModifiers.isAltDown() ? JBOX_HITTEST_FLIPPRIORITY : 0;
    qlong hit = 0, index = 0;
    jbox_hittest(box_, getView(), flags, &hit, &index, cx, cy);
    return hit != 0;
}

void BoxComponent::placeChildren() {
    const int m = getMarginForScreen();
    const juce::Rectangle<int> inner(m, m, getWidth() - 2 * m, getHeight() - 2 * m);
    if (juce::Component *c = contained_.getComponent())
        c->setBounds(inner);
    if (progress_)
        progress_->setBounds(inner);
    if (textfield_)
        textfield_->updateComponentBounds();
}

void BoxComponent::moved() { placeChildren(); }

void BoxComponent::resized() {
    const double zoom = getCanvas() ? getCanvas()->getZoomFactor() : 1.0;
    setBufferedToImage(box_ && reinterpret_cast<jbox *>(box_)->b_useimagebuffer && zoom <= 4.0);
    invalidateFrame();
    placeChildren();
}

void BoxComponent::repaintCanvasInset(double d) {
    const double zoom = getCanvas() ? getCanvas()->getZoomFactor() : 1.0;
    const int a = int(zoom * d) + getMarginForScreen();
    repaint(a, a, getWidth() - 2 * a, getHeight() - 2 * a);
}
