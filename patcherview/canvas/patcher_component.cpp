/*
** patcherview/canvas/patcher_component.cpp
** The canvas of a view: its component tree, made and ended in order.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/canvas/patcher_look_and_feel.h"
#include "patcherview/components/patcher_viewport.h"

#include "qor/patcherview.h"

#include <cmath>

int64_t PatcherComponent::s_boxfadetime = 200;
int64_t PatcherComponent::s_scrollanimatetime = 200;
int64_t PatcherComponent::s_boxsnapmargin = 2;

const juce::Identifier PatcherComponent::PROP_SELECTED("selected");
const juce::Identifier PatcherComponent::PROP_START_X("start_x");
const juce::Identifier PatcherComponent::PROP_START_Y("start_y");
const juce::Identifier PatcherComponent::PROP_START_WIDTH("start_width");
const juce::Identifier PatcherComponent::PROP_START_HEIGHT("start_height");
const juce::Identifier PatcherComponent::PROP_START_FONTSIZE("start_fontsize");
const juce::Identifier PatcherComponent::PROP_SELECTED_AT_DRAG_START("selected_at_drag_start");

PatcherComponent::PatcherComponent(object *patcher, object *patcherview)
    : patcher_(patcher), view_(patcherview) {
    setComponentID("PatcherComponent");
    content_ = std::make_unique<PatcherContentComponent>(this);
    canvas_ = std::make_unique<juce::Component>();
    for (auto *layer : {&background_layer_, &box_layer_, &line_layer_, &hide_layer_, &tools_layer_,
                        &patching_tools_layer_})
        *layer = std::make_unique<PatcherLayerComponent>();
    zoom_ = std::make_unique<ZoomController>(this, canvas_.get());
    content_->addAndMakeVisible(canvas_.get());
    for (auto *layer : {background_layer_.get(), box_layer_.get(), line_layer_.get(),
                        tools_layer_.get(), hide_layer_.get(), patching_tools_layer_.get()})
        canvas_->addAndMakeVisible(layer);
    viewport_ = std::make_unique<PatcherViewport>(this);
    addAndMakeVisible(viewport_.get());
    viewport_->setLookAndFeel(PatcherLookAndFeel::getInstance());
    viewport_->setViewedComponent(content_.get(), false);
    canvas_->setBounds(-32768, -32768, 65536, 65536);
    for (int i = 0; i < canvas_->getNumChildComponents(); i++)
        canvas_->getChildComponent(i)->setBounds(canvas_->getLocalBounds());
}

PatcherComponent::~PatcherComponent() {
    if (viewport_)
        viewport_->setLookAndFeel(nullptr);
}

void PatcherComponent::initBoundsAndVisibility() {
    resized();
    updateVisibilityOfContent(false);
}

void PatcherComponent::updateVisibilityOfContent(bool) {}
void PatcherComponent::freeCachedImages() {}
bool PatcherComponent::hitTest(int x, int y) { return juce::Component::hitTest(x, y); }
void PatcherComponent::visibilityChanged() {}
void PatcherComponent::parentHierarchyChanged() { visibilityChanged(); }
void PatcherComponent::lookAndFeelChanged() {}
void PatcherComponent::grabKeyboardFocus() { juce::Component::grabKeyboardFocus(); }

void PatcherComponent::resized() {
    if (viewport_)
        viewport_->setBounds(getLocalBounds());
    doUpdateBounds();
}

void PatcherComponent::mouseMagnify(const juce::MouseEvent &, float) {}
juce::String PatcherComponent::getTooltip() { return {}; }
void PatcherComponent::patchernotify_bgcolor() {
    if (content_)
        content_->repaint();
}
void PatcherComponent::patchernotify_bglocked() {}

juce::Component *PatcherComponent::getMappingOverlayComponent() const {
    return viewport_ ? viewport_->getMappingOverlay() : nullptr;
}

bool PatcherComponent::getLocked() const { return patcherview_get_locked(view_) != 0; }

bool PatcherComponent::getPresentation() const { return patcherview_get_presentation(view_) != 0; }

PatcherComponent *PatcherComponent::getTopLevelPatcherComponent() {
    PatcherComponent *top = this;
    for (auto *c = getParentComponent(); c; c = c->getParentComponent())
        if (auto *canvas = dynamic_cast<PatcherComponent *>(c))
            top = canvas;
    return top;
}

bool PatcherComponent::setZoomFactor(double zoom) {
    if (!(zoom > 0) || !std::isfinite(zoom))
        return false;
    ZoomTo(zoom, false, qpt{});
    return true;
}

void PatcherComponent::ZoomTo(double zoom, bool, qpt) { zoom_->ZoomTo(zoom); }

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

qrect PatcherComponent::getVisibleCanvasRect() { return {}; }

// Until the extent follows the boxes, the canvas origin stands at the
// content component's origin.
void PatcherComponent::doUpdateBounds() {
    int left = 0, top = 0;
    zoom_->canvasToWorld(0, 0, left, top);
    if (content_->getWidth() != getWidth() || content_->getHeight() != getHeight())
        content_->setSize(getWidth(), getHeight());
    canvas_->setTopLeftPosition(-left, -top);
}

void PatcherComponent::requestUpdateBounds() { doUpdateBounds(); }
void PatcherComponent::scrollViewportTo(const qpt *, bool) {}
void PatcherComponent::scrollViewportToShow(const qrect *, bool) {}
void PatcherComponent::scrollSelectedObjectsIntoView(bool) {}
