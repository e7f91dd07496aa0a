/*
** patcherview/canvas/patcher_component_drop.cpp
** The canvas as a drop target: a hovering drag's point snaps to the left
** and top edges of nearby boxes (with guides) or to the grid; the drop
** reaches the patcher at that point in canvas units, with the editing
** controller working for this view; files land at rounded canvas points.
** And the canvas's tooltip in a locked view: the hint of the box under
** the pointer.
*/
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"

#include "patcher/geometry/patcher_geometry.h"
#include "patcherview/components/box_component.h"
#include "patcherview/overlays/alignment_guide_component.h"

#include "qor/atom.h"
#include "qor/jbox.h"
#include "qor/jpatchercontroller.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>

namespace {

// Both edge searches in itemSnapDragPosition use this one value, so left and top edges attract a
// drag at the same distance.
constexpr double kDropSnapTolerance = 3;

} // namespace

// Destroying a guide component also takes it off the canvas, so nothing has to be removed by hand.
// Calling this with no guides shown does nothing.
void PatcherComponent::deleteDropGuides() {
    drop_guide_h_.reset();
    drop_guide_v_.reset();
}

// The snapped point stays in the local copy p: the base class gets the details as they came.
// Snapping runs here for the sake of the guides it shows, and itemDropped works out the final
// point again.
void PatcherComponent::itemDragMove(const SourceDetails &details) {
    juce::Point<int> p = details.localPosition;
    itemSnapDragPosition(details, p);
    DragRecipient::itemDragMove(details);
}

void PatcherComponent::itemDragExit(const SourceDetails &details) {
    DragRecipient::itemDragExit(details);
    deleteDropGuides();
}

// Takes p in this component's coordinates and writes the snapped point back in the same
// coordinates, doing the snapping itself in canvas units. A colour drag and a locked view leave p
// as it was.
void PatcherComponent::itemSnapDragPosition(const SourceDetails &details, juce::Point<int> &p) {
    _jdrag *drag = getDrag(details.description.toString());
    if (drag && jdrag_matchdragrole(drag, gensym("color"), 0))
        return;
    // The old guides go before the lock test, so a view that is locked in the middle of a drag
    // doesn't keep stale ones.
    deleteDropGuides();
    if (getLocked())
        return;
    double x = 0, y = 0;
    componentPositionToCanvas(this, p.x, p.y, x, y);
    bool grid = false, objects = false;
    getEffectiveSnapSettings(grid, objects);
    bool snapped = false;
    if (objects) {
        // Every box the view shows is a candidate (the search keeps to
        // the visible canvas).
        const double startx = x, starty = y;
        // Both searches work on the same x and y: the second starts from the point the first one
        // left. startx and starty keep the unsnapped point, which the guides need for their far
        // ends.
        object *left = jpatcher_snappointtoobject(patcher_, view_, &x, &y, 0, nullptr,
                                                  kDropSnapTolerance, 0, nullptr, 1);
        object *top = jpatcher_snappointtoobject(patcher_, view_, &x, &y, 0, nullptr,
                                                 kDropSnapTolerance, 0, nullptr, 2);
        qrect r = {0, 0, 0, 0};
        // The vertical guide stands at the snapped x and joins the box's top to the pointer's
        // height: with starty at 120 and r.y at 40 it runs from 40 to 120. Without a rectangle for
        // this view no guide is made, but the snap still counts.
        if (left && jbox_get_rect_for_view(left, view_, &r) == QERR_NONE)
            drop_guide_v_ = std::make_unique<AlignmentGuideComponent>(
                this, juce::Point<double>(x, std::min(starty, r.y)),
                juce::Point<double>(x, std::max(starty, r.y)));
        if (top && jbox_get_rect_for_view(top, view_, &r) == QERR_NONE)
            drop_guide_h_ = std::make_unique<AlignmentGuideComponent>(
                this, juce::Point<double>(std::min(startx, r.x), y),
                juce::Point<double>(std::max(startx, r.x), y));
        snapped = left || top;
    }
    // The grid is only a fallback. When one edge has snapped, the other axis keeps its free
    // position and isn't pulled to the grid.
    if (!snapped && grid)
        jpatcher_snappointtogrid(patcher_, &x, &y);
    int px = p.x, py = p.y;
    canvasToComponentPosition(this, x, y, px, py);
    p = {px, py};
}

void PatcherComponent::itemDropped(const SourceDetails &details) {
    juce::Point<int> p = details.localPosition - details.imageOffset;
    itemSnapDragPosition(details, p);
    double cx = 0, cy = 0;
    componentPositionToCanvas(this, p.x, p.y, cx, cy);
    // Taken from p after the snap, so the drag is told the screen position of the place where the
    // drop lands, not that of the raw pointer.
    const juce::Point<int> screen = localPointToGlobal(p);
    if (_jdrag *drag = getDrag(details.description.toString()))
        object_method(drag, gensym("setglobalcoords"), reinterpret_cast<void *>(qlong(screen.x)),
                      reinterpret_cast<void *>(qlong(screen.y)));
    const SourceDetails atCanvas(details.description, details.sourceComponent.get(),
                                 {int(cx), int(cy)});
    // The controller works for this view just while the base class handles the drop. The view must
    // be set before that call and cleared after it.
    object *controller = jpatcher_get_controller(patcher_);
    if (controller)
        jpatchercontroller_setpatcherview(controller, view_);
    // The details' point is in canvas units now: without a recipient the
    // base keeps the screen point set above for the choice menu.
    setRecipientComponent(nullptr);
    DragRecipient::itemDropped(atCanvas);
    // Puts the canvas back as the recipient, which was cleared only for the base call.
    setRecipientComponent(this);
    if (controller)
        jpatchercontroller_setpatcherview(controller, nullptr);
    // The snap at the start of the drop may have made new guides, so they are removed last.
    deleteDropGuides();
}

// The base class takes whole numbers, so the canvas point is rounded to the nearest one, halves
// away from zero: 10.5 becomes 11 and -10.5 becomes -11.
void PatcherComponent::filesDropped(const juce::StringArray &files, int x, int y) {
    double cx = 0, cy = 0;
    componentPositionToCanvas(this, x, y, cx, cy);
    DragRecipient::filesDropped(files, int(std::lround(cx)), int(std::lround(cy)));
}

// Any nonzero value means active. Setting the same state again returns early, which spares the
// content a repaint.
void PatcherComponent::setDragAndDropActive(int active) {
    const bool on = active != 0;
    if (on == drag_and_drop_active_)
        return;
    drag_and_drop_active_ = on;
    if (content_)
        content_->repaint();
}

// ---- hints ----

QorTooltipClient *PatcherComponent::getTooltipClientForHintObjectUnderMouse() {
    if (!getLocked())
        return nullptr;
    const juce::Point<float> screen =
        juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    // The box layer is searched before the background layer, so a box in front wins over one
    // behind it.
    for (PatcherLayerComponent *layer : {box_layer_.get(), background_layer_.get()}) {
        if (!layer)
            continue;
        // JUCE paints children in index order, so counting down meets the frontmost child first.
        for (int i = layer->getNumChildComponents(); --i >= 0;) {
            juce::Component *child = layer->getChildComponent(i);
            const juce::Point<float> local = child->getLocalPoint(nullptr, screen);
            // The test is half open: a child 50 wide takes local x from 0 up to but not including
            // 50, so two boxes side by side never both claim the shared edge.
            if (local.x < 0 || local.y < 0 || local.x >= float(child->getWidth()) ||
                local.y >= float(child->getHeight()))
                continue;
            auto *box = dynamic_cast<BoxComponent *>(child);
            symbol *hint = box ? jbox_get_hint(box->getBox()) : nullptr;
            // A box without a hint doesn't end the search, so the hint of a box lying beneath it
            // can still show.
            if (hint && hint->name[0])
                return box;
        }
    }
    return nullptr;
}

juce::String PatcherComponent::getTooltip() {
    QorTooltipClient *client = getTooltipClientForHintObjectUnderMouse();
    return client ? client->getTooltip() : juce::String();
}

// Without a hinted box under the pointer, bounds stays as the caller passed it.
void PatcherComponent::updateTooltipBounds(const juce::String &text, juce::Point<int> position,
                                           juce::Rectangle<int> area,
                                           juce::Rectangle<int> &bounds) {
    if (QorTooltipClient *client = getTooltipClientForHintObjectUnderMouse())
        client->updateTooltipBounds(text, position, area, bounds);
}

// The client is looked up anew on each call, so the delay belongs to the box under the pointer at
// that moment. Without one it is 0.
int PatcherComponent::getDelayBeforeTipAppears() {
    QorTooltipClient *client = getTooltipClientForHintObjectUnderMouse();
    return client ? client->getDelayBeforeTipAppears() : 0;
}
