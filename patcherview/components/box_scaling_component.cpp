/*
** patcherview/components/box_scaling_component.cpp
** Scaling a set of boxes from the frame at the press: every drag step
** places each box from its rectangle at the start of the gesture (and
** each line corner from the corners saved at its first step), so steps
** never compound. The whole drag is one "Scale" step of the editing
** controller.
*/
#include "patcherview/components/box_scaling_component.h"

#include "patcherview/canvas/canvas_clue.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_layer_component.h"
#include "patcherview/components/box_component.h"

#include "graphics/bubbles/my_bubble_message_component.h"
#include "graphics/color/color_convert.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/notify/patcher_viewnotices.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cmath>
#include <cstdio>

// Clockwise from the top left. Hit testing takes the first match in this order, so where handles
// overlap on a tiny frame the earlier one wins.
const SizingMode BoxScalingComponent::HandlePositions[8] = {
    SIZING_TOPLEFT,     SIZING_TOP,    SIZING_TOPRIGHT,  SIZING_RIGHT,
    SIZING_BOTTOMRIGHT, SIZING_BOTTOM, SIZING_BOTTOMLEFT, SIZING_LEFT};

namespace {

// A property that was never set reads as 0, which scaleTo takes to mean that no start font size is
// saved yet.
double start_property(BoxComponent *c, const juce::Identifier &name) {
    return double(c->getProperties().getWithDefault(name, 0.0));
}

} // namespace

// Takes the given boxes, or the canvas's selection when count is not positive or boxes is null.
// Without attach the overlay has no parent yet, and the caller must add it to a layer and set its
// bounds.
BoxScalingComponent::BoxScalingComponent(PatcherComponent *canvas, Mode mode, long count,
                                         atom *boxes, bool attach)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), mode_(mode) {
    if (count > 0 && boxes) {
        updateBoxes(count, boxes);
    } else {
        long n = 0;
        atom *selected = nullptr;
        canvas->getSelectedBoxes(&n, &selected, 0, 0);
        updateBoxes(n, selected);
        // updateBoxes has copied the atoms, so the array from the canvas can be released here.
        if (selected)
            sysmem_freeptr(selected);
    }
    if (attach) {
        canvas->getHideWhenDraggingLayer()->addAndMakeVisible(this);
        setBounds(getComponentBounds());
    }
}

// The bubble sits on the desktop and not inside this component, so it would not go away with it
// unless released here.
BoxScalingComponent::~BoxScalingComponent() {
    freeScaleAssistanceComponent();
    freeMidpoints();
}

// ---- the boxes ----

BoxScalingComponent::Mode BoxScalingComponent::getScaleMode() const { return mode_; }

void BoxScalingComponent::updateBoxes(long count, atom *boxes) {
    // A null array or a count of zero or less gives an empty set. The atoms are copied, so the
    // caller keeps its array.
    boxes_.assign(boxes, boxes + (boxes && count > 0 ? count : 0));
    // Cleared before the query, so a failed query leaves no lines from the previous set.
    lines_.clear();
    qlong n = 0;
    atom *lines = nullptr;
    if (!boxes_.empty() &&
        jpatcher_getfullyconnectedlines(canvas_->getPatcher(), qlong(boxes_.size()),
                                        boxes_.data(), &n, &lines) == 0 &&
        lines)
        lines_.assign(lines, lines + n);
    if (lines)
        sysmem_freeptr(lines);
    // The old frame no longer fits the new boxes; getBoundsCanvasRelative fills it again from
    // their span.
    frame_ = {0, 0, 0, 0};
    if (getParentComponent())
        setBounds(getComponentBounds());
}

void BoxScalingComponent::setBoxes(const std::vector<object *> &boxes) {
    std::vector<atom> atoms(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&atoms[i], boxes[i]);
    updateBoxes(long(atoms.size()), atoms.data());
}

std::vector<object *> BoxScalingComponent::getBoxes() const {
    std::vector<object *> out;
    // Atoms without an object are left out, so the result can be shorter than the stored list.
    for (const atom &a : boxes_)
        if (auto *o = static_cast<object *>(atom_getobj(const_cast<atom *>(&a))))
            out.push_back(o);
    return out;
}

void BoxScalingComponent::setWantsRectangles(bool wants) {
    if (wants == wants_rectangles_)
        return;
    wants_rectangles_ = wants;
    repaint();
}

// ---- geometry ----

juce::Rectangle<double> BoxScalingComponent::getRectangleBounds(int p) const {
    // Each handle is a square centred on its corner or edge middle. With a handle size of 6 and a
    // frame of 100 by 50, the bottom-right one runs from 97 to 103 across and from 47 to 53 down.
    const double s = handle_, h = s / 2, W = frame_.width, H = frame_.height;
    switch (p) {
    case SIZING_TOPLEFT: return {-h, -h, s, s};
    case SIZING_TOP: return {W / 2 - h, -h, s, s};
    case SIZING_TOPRIGHT: return {W - h, -h, s, s};
    case SIZING_RIGHT: return {W - h, std::round(H / 2) - h, s, s};
    case SIZING_BOTTOMRIGHT: return {W - h, H - h, s, s};
    case SIZING_BOTTOM: return {std::round(W / 2) - h, H - h, s, s};
    case SIZING_BOTTOMLEFT: return {-h, H - h, s, s};
    case SIZING_LEFT: return {-h, H / 2 - h, s, s};
    case kMovePosition: return {frame_.x, frame_.y, W, H};
    default: return {};
    }
}

int BoxScalingComponent::sizingModeForPosition(int x, int y) const {
    const double zoom = canvas_->getZoomFactor();
    // Undoes the zoom and then the margin to get frame coordinates. At zoom 2 with a margin of 6,
    // the pixel (12, 12) becomes (0, 0), the frame's top-left corner, which lies in the top-left
    // handle.
    const double fx = x / zoom - margin_, fy = y / zoom - margin_;
    // Handles are tried before the inside, since they overlap it and would otherwise be taken for
    // a move.
    for (SizingMode p : HandlePositions)
        if (getRectangleBounds(p).contains(fx, fy))
            return p;
    // The move position covers the whole component, the margin included.
    if (allow_move_ && x >= 0 && y >= 0 && x < getWidth() && y < getHeight())
        return kMovePosition;
    return SIZING_NONE;
}

// Points that belong to no handle and no move area are left to the components underneath.
bool BoxScalingComponent::hitTest(int x, int y) { return sizingModeForPosition(x, y) != SIZING_NONE; }

// Does more than report: it measures the boxes again, stores the result in frame_ and refreshes
// the read-out during a drag. The drag code therefore asks for bounds after each step, once the
// boxes have moved. With no boxes, frame_ stays as it is.
void BoxScalingComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) {
    if (!boxes_.empty())
        jpatcher_boxspan(canvas_->getPatcher(), canvas_->getPatcherView(), qlong(boxes_.size()),
                         boxes_.data(), &frame_);
    x = frame_.x - margin_;
    y = frame_.y - margin_;
    w = frame_.width + 2 * margin_;
    h = frame_.height + 2 * margin_;
    if (dragging_ && !boxes_.empty())
        showReadout();
}

// ---- read-out ----

bool BoxScalingComponent::scalesSizes() const {
    // True in mode Scale without Command and in mode Space with it. The key is read at every step,
    // so pressing or releasing it in mid-drag takes effect at the next one.
    return (mode_ == Scale) != juce::ModifierKeys::currentModifiers.isCommandDown();
}

// Reports the change since the press and not since the last step: distances for a move,
// percentages for a scaling.
void BoxScalingComponent::showReadout() {
    char text[256];
    if (active_ == kMovePosition) {
        std::snprintf(text, sizeof text, "Δx=%.0f Δy=%.0f", frame_.x - press_frame_.x,
                      frame_.y - press_frame_.y);
    } else {
        // A frame pressed at width 200 and now 300 wide reads 150.0%; a pressed width of zero
        // reads 0 instead of dividing by it.
        const float w = press_frame_.width > 0 ? float(frame_.width / press_frame_.width) * 100.0f : 0;
        const float h =
            press_frame_.height > 0 ? float(frame_.height / press_frame_.height) * 100.0f : 0;
        std::snprintf(text, sizeof text, "%s=%.1f%% %s=%.1f%%", str_tr("width"), double(w),
                      str_tr("height"), double(h));
    }
    const bool move = active_ == kMovePosition, sizes = scalesSizes();
    // The preference is read each time, and the bubble is made only when first needed. Otherwise
    // the same text goes to the clue.
    if (preferences_getlong("layoutbubbles")) {
        if (!getBubble())
            makeScaleAssistanceComponent();
        const char *label = str_tr(move ? "move" : sizes ? "scale" : "scale spacing");
        char shown[320];
        std::snprintf(shown, sizeof shown, "%s: %s", label, text);
        showScaleAssistanceComponentAt(&frame_, shown);
    } else {
        canvas_clue_write(
            str_tr(move ? "Move Objects" : sizes ? "Scale Objects" : "Scale Object Spacing"), text);
    }
}

MyBubbleMessageComponent *BoxScalingComponent::getBubble() const {
    // The stored pointer is a safe one to a plain component, so this gives null once the bubble
    // has been deleted.
    return dynamic_cast<MyBubbleMessageComponent *>(bubble_.getComponent());
}

void BoxScalingComponent::makeScaleAssistanceComponent() {
    // Lets go of an earlier bubble first, so this component never holds two.
    freeScaleAssistanceComponent();
    auto *bubble = new MyBubbleMessageComponent;
    bubble->setFadeTimes(0, 0);
    // On the desktop the bubble is a window of its own and is not clipped by the canvas.
    bubble->addToDesktop(MyBubbleComponent::kDesktopFlags);
    bubble_ = bubble;
}

void BoxScalingComponent::showScaleAssistanceComponentAt(const qrect *frame, const char *text) {
    MyBubbleMessageComponent *bubble = getBubble();
    if (!bubble || !frame)
        return;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    canvas_->canvasToScreen(frame->x, frame->y, x1, y1);
    canvas_->canvasToScreen(frame->x + frame->width, frame->y + frame->height, x2, y2);
    // The target is the frame in screen pixels with 10 added on each side: edges at 100 and 200
    // give a start of 90 and a width of 120. The text is decoded as UTF-8 because it can hold a
    // delta sign.
    bubble->showAt({x1 - 10, y1 - 10, std::max(0, x2 - x1 + 20), std::max(0, y2 - y1 + 20)},
                   juce::String::fromUTF8(text));
}

void BoxScalingComponent::freeScaleAssistanceComponent() {
    // The bubble deletes itself after fading. The pointer is dropped at once, so a bubble on its
    // way out is not used again.
    if (auto *bubble = getBubble())
        bubble->fadeOutAndDelete();
    bubble_ = nullptr;
}

// ---- line corners ----

void BoxScalingComponent::initMidpoints() {
    // Later steps of the same drag must stop here: reading the corners again would take scaled
    // ones as the start, and the scaling would compound.
    if (midpoints_saved_)
        return;
    // Recorded once for undo, in the drag's step.
    if (!lines_.empty())
        jpatchercontroller_savelinemidpoints(canvas_->getController(), 0, qlong(lines_.size()),
                                             lines_.data());
    midpoints_.clear();
    for (atom &line : lines_) {
        qlong n = 0;
        atom *points = nullptr;
        object_attr_getvalueof(atom_getobj(&line), gensym("midpoints"), &n, &points);
        // One entry per line, empty for a line without corners, so that an index into midpoints_
        // is also an index into lines_.
        midpoints_.emplace_back(points, points + (points ? n : 0));
        if (points)
            sysmem_freeptr(points);
    }
    midpoints_saved_ = true;
}

// Clearing the flag lets the next gesture save the corners afresh; mouseUp relies on this.
void BoxScalingComponent::freeMidpoints() {
    midpoints_.clear();
    midpoints_saved_ = false;
}

// ---- pointer ----

void BoxScalingComponent::mouseMove(const juce::MouseEvent &e) {
    switch (sizingModeForPosition(e.x, e.y)) {
    case SIZING_TOPLEFT:
    case SIZING_BOTTOMRIGHT: setMouseCursor(juce::MouseCursor::TopLeftCornerResizeCursor); break;
    case SIZING_TOPRIGHT:
    case SIZING_BOTTOMLEFT: setMouseCursor(juce::MouseCursor::TopRightCornerResizeCursor); break;
    case SIZING_TOP:
    case SIZING_BOTTOM: setMouseCursor(juce::MouseCursor::UpDownResizeCursor); break;
    case SIZING_RIGHT:
    case SIZING_LEFT: setMouseCursor(juce::MouseCursor::LeftRightResizeCursor); break;
    case kMovePosition: setMouseCursor(juce::MouseCursor::DraggingHandCursor); break;
    // Points outside every position leave the cursor unchanged.
    default: break;
    }
}

void BoxScalingComponent::mouseExit(const juce::MouseEvent &) {
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void BoxScalingComponent::mouseDown(const juce::MouseEvent &e) {
    // A press only records the position and the frame. Every later step is measured from
    // press_frame_, and nothing is edited until the pointer really moves.
    active_ = sizingModeForPosition(e.x, e.y);
    press_frame_ = frame_;
}

void BoxScalingComponent::mouseDrag(const juce::MouseEvent &e) {
    // A plain click ends here, so it opens no undo step.
    if (!e.mouseWasDraggedSinceMouseDown() || active_ == SIZING_NONE || boxes_.empty())
        return;
    // Runs once per gesture. The step opened here is closed by mouseUp, which looks at dragging_
    // to know that there is one.
    if (!dragging_) {
        canvas_->beginMoveBoxes(long(boxes_.size()), boxes_.data(), "Scale", true);
        dragging_ = true;
        repaint();
    }
    if (active_ == kMovePosition) {
        const double zoom = canvas_->getZoomFactor();
        // Passes the whole distance since the press, in canvas units: 30 pixels at zoom 2 are 15
        // units.
        canvas_->moveBoxes(e.getDistanceFromDragStartX() / zoom,
                           e.getDistanceFromDragStartY() / zoom);
        setBounds(getComponentBounds());
        return;
    }
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Screen positions are used because this component changes its own bounds during the drag,
    // which would shift positions local to it.
    canvas_->screenToCanvas(e.getMouseDownScreenX(), e.getMouseDownScreenY(), x0, y0);
    canvas_->screenToCanvas(e.getScreenX(), e.getScreenY(), x1, y1);
    const double dx = x1 - x0, dy = y1 - y0;
    const qrect &f = press_frame_;
    const int p = active_;
    double left = f.x, top = f.y, right = f.x + f.width, bottom = f.y + f.height;
    // The numbers run clockwise from 0 at the top left to 7 at the left. A corner moves two edges
    // and a side moves one: handle 2 moves top and right, handle 5 only bottom.
    if (p == 0 || p == 6 || p == 7)
        left += dx;
    if (p == 0 || p == 1 || p == 2)
        top += dy;
    if (p == 2 || p == 3 || p == 4)
        right += dx;
    if (p == 4 || p == 5 || p == 6)
        bottom += dy;
    // Shift is also read at every step, so the constraint can come and go within one drag.
    if (juce::ModifierKeys::currentModifiers.isShiftDown()) {
        qrect start = press_frame_;
        PatcherComponent::constrainAspectRatio(SizingMode(p), left, top, right, bottom, start);
    }
    scaleTo(left, top, right, bottom);
    // Comes after the scaling, because the new bounds are measured from the boxes' new places.
    setBounds(getComponentBounds());
}

// Maps the pressed frame onto the given edges and puts every box and line corner through the same
// mapping, starting from saved values. Repeating a step with the same edges gives the same places.
void BoxScalingComponent::scaleTo(double left, double top, double right, double bottom) {
    const qrect &f = press_frame_;
    // Guards the divisions below; written this way, the test also turns away values that are not
    // numbers.
    if (!(f.width > 0) || !(f.height > 0))
        return;
    object *patcher = canvas_->getPatcher();
    object *controller = canvas_->getController();
    // Writes the rectangle of the display in use, so scaling in presentation leaves the patching
    // rectangle alone.
    symbol *name = gensym(canvas_->getPresentation() ? "presentation_rect" : "patching_rect");
    symbol *fontsize = gensym("fontsize");
    // A frame at x 100 and 200 wide whose right edge is dragged 100 further gives sx = 1.5. A box
    // at x 150 and 40 wide then starts at 100 + 50 * 1.5 = 175 and becomes 60 wide.
    const double sx = (right - left) / f.width, sy = (bottom - top) / f.height;
    const bool sizes = scalesSizes();
    // Saved before any box moves: moving a box may already shift the
    // corners of its lines.
    if (!lines_.empty())
        initMidpoints();
    // Paired with the finish after the loop. The loop skips boxes with continue, since a return
    // inside it would leave the bulk update open.
    jpatcher_beginbulkupdate(patcher);
    for (atom &a : boxes_) {
        auto *box = static_cast<object *>(atom_getobj(&a));
        BoxComponent *c = box ? canvas_->boxComponentFromBox(box) : nullptr;
        if (!c)
            continue;
        const double bx = start_property(c, PatcherComponent::PROP_START_X);
        const double by = start_property(c, PatcherComponent::PROP_START_Y);
        const double bw = start_property(c, PatcherComponent::PROP_START_WIDTH);
        const double bh = start_property(c, PatcherComponent::PROP_START_HEIGHT);
        const double font = start_property(c, PatcherComponent::PROP_START_FONTSIZE);
        // A box that must not grow still moves with the others but keeps its size.
        const bool resize = sizes && !jbox_get_nogrow(box);
        const bool growy = jbox_get_growy(box), growboth = jbox_get_growboth(box);
        // Begins with the start size, so a box gets it back when Command turns size scaling off in
        // mid-drag.
        qrect r = {left + (bx - f.x) * sx, top + (by - f.y) * sy, bw, bh};
        if (resize) {
            r.width = left + (bx + bw - f.x) * sx - r.x;
            // Three cases: growy alone makes the height equal to the width, growboth scales the
            // height on its own, and otherwise the height follows the width in the box's starting
            // proportion. A 40 by 20 box widened to 60 becomes 30 high; a starting width of zero
            // keeps the height.
            if (growy && !growboth)
                r.height = r.width;
            else if (growy || growboth)
                r.height = top + (by + bh - f.y) * sy - r.y;
            else
                r.height = bw > 0 ? bh * r.width / bw : bh;
        }
        if (resize && !growy && !growboth && font == 0) {
            // Saved once for undo, then kept as the start for every step.
            jpatchercontroller_saveattr(controller, 0, 1, &a, fontsize);
            c->getProperties().set(PatcherComponent::PROP_START_FONTSIZE, jbox_get_fontsize(box));
        } else if (font > 0) {
            jbox_set_fontsize(box, font);
        }
        jpatchercontroller_setboxrect(controller, resize ? 3 : 1, &a, name, &r);
    }
    jpatcher_finishbulkupdate(patcher);
    if (lines_.empty())
        return;
    std::vector<atom> scaled;
    // Done after the boxes, so the corners written here replace any shift that moving the boxes
    // caused.
    for (size_t i = 0; i < lines_.size() && i < midpoints_.size(); i++) {
        const std::vector<atom> &saved = midpoints_[i];
        if (saved.empty())
            continue;
        scaled.resize(saved.size());
        // Corners are stored as x and y in turn, and each pair goes through the same mapping as
        // the boxes.
        for (size_t k = 0; k + 1 < saved.size(); k += 2) {
            atom_setfloat(&scaled[k], left + (atom_getfloat(&saved[k]) - f.x) * sx);
            atom_setfloat(&scaled[k + 1], top + (atom_getfloat(&saved[k + 1]) - f.y) * sy);
        }
        object_attr_setvalueof(atom_getobj(&lines_[i]), gensym("midpoints"), qlong(scaled.size()),
                               scaled.data());
    }
}

void BoxScalingComponent::mouseUp(const juce::MouseEvent &) {
    // Only a drag that really began has a step to close.
    if (dragging_)
        canvas_->endMoveBoxes();
    dragging_ = false;
    freeScaleAssistanceComponent();
    // The saved corners belong to this gesture; kept longer, they would be the wrong start for the
    // next.
    freeMidpoints();
    repaint();
}

// ---- drawing ----

void BoxScalingComponent::paint(juce::Graphics &g, const juce::AffineTransform &t) {
    // During a drag in the layer that hides while dragging, the frame is left out and only the
    // handle in use is drawn. In another layer everything stays visible.
    const bool drag_view = dragging_ && getParentComponent() == canvas_->getHideWhenDraggingLayer();
    const juce::AffineTransform transform =
        juce::AffineTransform::translation(float(margin_ - 0.5), float(margin_ - 0.5)).followedBy(t);
    // strokePath transforms the points before it strokes them, so t does not thicken the line; the
    // zoom is put into the width instead.
    const float stroke = float(canvas_->getZoomFactor());
    juce::Colour colour = own_colour_;
    // A colour set from outside wins; otherwise the colour is picked to stand out from the editing
    // background.
    if (!has_own_colour_) {
        jrgba bg = {1, 1, 1, 1};
        jpatcher_get_editing_bgcolor(canvas_->getPatcher(), &bg);
        colour = juce_color_from_jrgba(&bg).contrasting(0.75f).withAlpha(0.75f);
    }
    g.setColour(colour);
    if (wants_rectangles_)
        for (SizingMode p : HandlePositions) {
            if (drag_view && p != active_)
                continue;
            juce::Path handle;
            handle.addRectangle(getRectangleBounds(p).toFloat());
            g.strokePath(handle, juce::PathStrokeType(stroke), transform);
        }
    if (!drag_view) {
        juce::Path frame;
        frame.addRectangle(0.0f, 0.0f, float(frame_.width), float(frame_.height));
        g.strokePath(frame, juce::PathStrokeType(stroke), transform);
    }
}
