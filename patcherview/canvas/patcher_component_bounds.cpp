/*
** patcherview/canvas/patcher_component_bounds.cpp
** The canvas's extent, zoom, scrolling and coordinates. Canvas points are
** the patcher's doubles; world points are pixels of the large canvas
** component; the content component that the viewport scrolls starts at
** the top-left of the extent, so the extent grows to the left and up
** only for boxes, never for the visible area.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/canvas/patcher_look_and_feel.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/view/patcherview_object.h"

#include "patcher/geometry/patcher_geometry.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>

namespace {

// Only what is on screen repaints: a canvas not shown paints afresh when
// it is, and views without a window may live off the message thread.
void repaint_shown(juce::Component *c) {
    if (c && c->isShowing())
        c->repaint();
}

int round_int(double v) { return int(std::lround(v)); }

void send_if_understood(object *x, const char *name) {
    if (x && my_object_getmethod(x, gensym(name)))
        object_method(x, gensym(name));
}

} // namespace

void PatcherComponent::resized() {
    if (viewport_)
        viewport_->setBounds(0, 0, getWidth(), getHeight());
    send_if_understood(view_, "resizenotify");
    doUpdateBounds();
}

// A pinch never zooms: an unlocked view hands it to the view, which
// declines it.
void PatcherComponent::mouseMagnify(const juce::MouseEvent &e, float scaleFactor) {
    if (getLocked())
        return;
    double cx = 0, cy = 0;
    componentPositionToCanvas(e.eventComponent, e.x, e.y, cx, cy);
    patcherview_zoom_aroundpoint(view_, getZoomFactor() * scaleFactor, cx, cy);
}

bool PatcherComponent::setZoomFactor(double zoom) {
    if (!(zoom > 0) || !std::isfinite(zoom))
        return false;
    ZoomTo(zoom, false, qpt{0, 0});
    return true;
}

void PatcherComponent::componentPositionToCanvas(juce::Component *c, int x, int y, double &cx,
                                                 double &cy) {
    zoom_->componentPositionToCanvas(c, x, y, cx, cy);
}

void PatcherComponent::canvasToComponentPosition(juce::Component *c, double cx, double cy, int &x,
                                                 int &y) {
    zoom_->canvasToComponentPosition(c, cx, cy, x, y);
}

void PatcherComponent::worldToCanvas(int x, int y, double &cx, double &cy) {
    zoom_->worldToCanvas(x, y, cx, cy);
}

void PatcherComponent::screenToCanvas(int x, int y, double &cx, double &cy) {
    const juce::Point<int> local = box_layer_->getLocalPoint(nullptr, juce::Point<int>(x, y));
    worldToCanvas(local.x, local.y, cx, cy);
}

void PatcherComponent::canvasToScreen(double cx, double cy, int &x, int &y) {
    zoom_->canvasToWorld(cx, cy, x, y);
    const juce::Point<int> screen = box_layer_->localPointToGlobal(juce::Point<int>(x, y));
    x = screen.x;
    y = screen.y;
}

void PatcherComponent::contentPositionOfCanvas(double cx, double cy, int &x, int &y) {
    canvasToComponentPosition(content_.get(), cx, cy, x, y);
}

// While the viewport animates, the target counts as the view position.
qrect PatcherComponent::getVisibleCanvasRect() {
    const int x = viewport_->getViewPositionX(), y = viewport_->getViewPositionY();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    componentPositionToCanvas(content_.get(), x, y, x0, y0);
    componentPositionToCanvas(content_.get(), x + viewport_->getMaximumVisibleWidth(),
                              y + viewport_->getMaximumVisibleHeight(), x1, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

qpt PatcherComponent::canvasPointAtViewPosition() {
    const qrect visible = getVisibleCanvasRect();
    return {visible.x, visible.y};
}

void PatcherComponent::requestUpdateBounds() {
    if (bounds_request_)
        qelem_set(bounds_request_);
}

// The extent covers the boxes, the view's minimum span and this
// component's own size from the canvas origin, and reaches right and down
// far enough that the visible area never has to move.
void PatcherComponent::doUpdateBounds() {
    if (bounds_hold_ || !viewport_)
        return;
    const qrect visible = getVisibleCanvasRect();
    qrect span{0, 0, 0, 0};
    if (jpatcher_boxspan(patcher_, view_, 0, nullptr, &span) != QERR_NONE)
        span = {0, 0, 0, 0};
    double left = std::min(span.x, 0.0), top = std::min(span.y, 0.0);
    double right = std::max(double(getWidth()), span.x + span.width);
    double bottom = std::max(double(getHeight()), span.y + span.height);
    qrect least{0, 0, 0, 0};
    if (view_ && object_attr_get_rect(view_, gensym("minimumviewspan"), &least) == QERR_NONE) {
        left = std::min(left, least.x);
        top = std::min(top, least.y);
        right = std::max(right, least.x + least.width);
        bottom = std::max(bottom, least.y + least.height);
    }
    right = std::max(right, visible.x + visible.width);
    bottom = std::max(bottom, visible.y + visible.height);
    if (getZoomFactor() <= 1.0)
        applyScrollBarCorrection(right, bottom, span, left, top);
    right = std::max(right, span.x + span.width);
    bottom = std::max(bottom, span.y + span.height);
    // Boxes past the pixel limit are never drawn: the extent stops there,
    // and its width stays an int.
    const double reach = ZoomController::pixel_limit / getZoomFactor();
    left = std::clamp(left, -reach, 0.0);
    top = std::clamp(top, -reach, 0.0);
    right = std::clamp(right, 0.0, reach);
    bottom = std::clamp(bottom, 0.0, reach);
    int l = 0, t = 0, r = 0, b = 0;
    zoom_->canvasToWorld(left, top, l, t);
    zoom_->canvasToWorld(right, bottom, r, b);
    if (content_->getWidth() != r - l || content_->getHeight() != b - t)
        content_->setBounds(0, 0, r - l, b - t);
    canvas_->setTopLeftPosition(-l, -t);
    const qpt back{visible.x, visible.y};
    scrollViewportTo(&back, false);
    if (bounds_request_)
        qelem_unset(bounds_request_);
}

// Room for scroll bars that will show, so that they never hide the edge
// of the boxes; a bar that fades out takes no room.
void PatcherComponent::applyScrollBarCorrection(double &right, double &bottom, const qrect &span,
                                                double left, double top) {
    const int vw = viewport_->getWidth(), vh = viewport_->getHeight();
    const int t = viewport_->getScrollBarThickness();
    const bool showH = viewport_->isHorizontalScrollBarShown();
    const bool showV = viewport_->isVerticalScrollBarShown();
    // In doubles: a far box's span need not fit an int.
    const double cw = std::round(span.x + span.width) - std::round(std::min(span.x, 0.0));
    const double ch = std::round(span.y + span.height) - std::round(std::min(span.y, 0.0));
    enum { none, both, vertical, horizontal } bars = none;
    if (right - left <= vw) {
        if (bottom - top > vh && showV) {
            bars = cw > vw - t && showH ? both : vertical;
            if (bars == both)
                right += t;
        }
    } else if (showH) {
        bars = ch > vh - t && showV ? both : horizontal;
        if (bars == both)
            bottom += t;
    }
    auto *look = dynamic_cast<PatcherLookAndFeel *>(&viewport_->getLookAndFeel());
    const bool fades = look && look->getScrollbarFadeOutTime() > 0;
    if (bars == horizontal && !fades)
        bottom -= t;
    if (bars == vertical && !fades)
        right -= t;
}

void PatcherComponent::scrollViewportTo(const qpt *p, bool animate) {
    if (!p || !viewport_)
        return;
    int x = 0, y = 0;
    contentPositionOfCanvas(p->x, p->y, x, y);
    if (animate)
        viewport_->setViewPosition(x, y, int(s_scrollanimatetime));
    else
        viewport_->setViewPosition(x, y);
    viewport_->constrainVisibleArea();
}

// The least move that shows the rectangle; one larger than the visible
// area shows its left and top edges.
void PatcherComponent::scrollViewportToShow(const qrect *r, bool animate) {
    if (!viewport_ || !r)
        return;
    doUpdateBounds();
    const qrect v = getVisibleCanvasRect();
    auto edge = [](double at, double size, double v0, double vsize) {
        if (at < v0)
            return at;
        if (at + size > v0 + vsize)
            return std::min(at + size - vsize, at);
        return v0;
    };
    const double nx = edge(r->x, r->width, v.x, v.width);
    const double ny = edge(r->y, r->height, v.y, v.height);
    int x = 0, y = 0;
    contentPositionOfCanvas(nx, ny, x, y);
    if (x != viewport_->getViewPositionX() || y != viewport_->getViewPositionY())
        viewport_->setViewPosition(x, y, animate ? int(s_scrollanimatetime) : 0);
    viewport_->constrainVisibleArea();
}

void PatcherComponent::scrollSelectedObjectsIntoView(bool animate) {
    scrollBoxesIntoView(getSelectedBoxes(), animate);
}

void PatcherComponent::scrollBoxesIntoView(const std::vector<object *> &boxes, bool animate) {
    if (boxes.empty())
        return;
    std::vector<atom> atoms(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&atoms[i], boxes[i]);
    qrect span{0, 0, 0, 0};
    if (jpatcher_boxspan(patcher_, view_, qlong(atoms.size()), atoms.data(), &span) != QERR_NONE)
        return;
    const qrect shown{span.x - 20, span.y - 20, span.width + 40, span.height + 40};
    scrollViewportToShow(&shown, animate);
}

// The fixed point stays under the same viewport pixel: the anchor, else
// the selection's centre, else the centre of the visible area.
void PatcherComponent::ZoomTo(double zoom, bool anchored, qpt anchor) {
    if (zoom > 0.995 && zoom < 1.005)
        zoom = 1.0;
    if (std::fabs(getZoomFactor() - zoom) < 0.001)
        return;
    const int half_w = round_int(viewport_->getMaximumVisibleWidth() / 2.0);
    const int half_h = round_int(viewport_->getMaximumVisibleHeight() / 2.0);
    const int v0x = viewport_->getViewPositionX(), v0y = viewport_->getViewPositionY();
    int p0x = 0, p0y = 0;
    qpt fixed = anchor;
    if (anchored) {
        contentPositionOfCanvas(anchor.x, anchor.y, p0x, p0y);
    } else if (std::vector<object *> selected = getSelectedBoxes(); !selected.empty()) {
        std::vector<atom> atoms(selected.size());
        for (size_t i = 0; i < selected.size(); i++)
            atom_setobj(&atoms[i], selected[i]);
        qrect span{0, 0, 0, 0};
        jpatcher_boxspan(patcher_, view_, qlong(atoms.size()), atoms.data(), &span);
        fixed = {span.x + span.width / 2, span.y + span.height / 2};
    } else {
        componentPositionToCanvas(content_.get(), v0x + half_w, v0y + half_h, fixed.x, fixed.y);
    }
    zoom_->ZoomTo(zoom);
    viewport_->setViewPosition(0, 0, 0);
    doUpdateBounds();
    int p1x = 0, p1y = 0;
    contentPositionOfCanvas(fixed.x, fixed.y, p1x, p1y);
    if (anchored)
        viewport_->setViewPosition(v0x + (p1x - p0x), v0y + (p1y - p0y), 0);
    else
        viewport_->setViewPosition(p1x - half_w, p1y - half_h, 0);
    viewport_->constrainVisibleArea();
    repaint_shown(this);
    if (view_) {
        if (void *attr = object_attr_get(view_, gensym("zoomfactor")))
            object_notify(view_, gensym("attr_modified"), attr);
        send_if_understood(view_, "commandupdate");
    }
}
