/*
** patcherview/components/box_sizing_component.cpp
** A sizing handle of a selected box.
*/
#include "patcherview/components/box_sizing_component.h"

#include "patcherview/canvas/canvas_clue.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"

#include "boxes/base/box_record.h"
#include "boxes/base/jbox_geometry.h"

#include "qor/preferences.h"
#include "qor/symbol.h"

// Ties the handle to its box: it listens for the box's moves and sits in the canvas's
// hide-when-dragging layer, if there is one. The mode decides the cursor and what a drag does, the
// position where the handle sits. The box must outlive the handle, whose destructor still uses it.
BoxSizingComponent::BoxSizingComponent(BoxComponent *box, SizingMode mode, SizingMode position)
    : ZoomableComponent(box->getZoomController()), box_(box), mode_(mode), position_(position) {
    // Together with the next line, keeps a press on the handle from taking the keyboard focus away
    // from where it is.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    box_->addComponentListener(this);
    setMouseCursor(cursorForMode(mode));
    PatcherComponent *canvas = box_->getCanvas();
    if (PatcherLayerComponent *layer = canvas ? canvas->getHideWhenDraggingLayer() : nullptr) {
        layer->addAndMakeVisible(this);
        updateComponentBounds();
    }
}

// Without this the box would go on notifying a deleted handle.
BoxSizingComponent::~BoxSizingComponent() { box_->removeComponentListener(this); }

// Opposite corners share a cursor, since both resize along the same diagonal.
juce::MouseCursor::StandardCursorType BoxSizingComponent::cursorForMode(SizingMode mode) {
    switch (mode) {
    case SIZING_TOPLEFT:
    case SIZING_BOTTOMRIGHT:
        return juce::MouseCursor::BottomRightCornerResizeCursor;
    case SIZING_TOPRIGHT:
    case SIZING_BOTTOMLEFT:
        return juce::MouseCursor::BottomLeftCornerResizeCursor;
    case SIZING_TOP:
    case SIZING_BOTTOM:
        return juce::MouseCursor::UpDownResizeCursor;
    case SIZING_RIGHT:
    case SIZING_LEFT:
        return juce::MouseCursor::LeftRightResizeCursor;
    default:
        return juce::MouseCursor::NormalCursor;
    }
}

double BoxSizingComponent::getSquareSizeForBox(BoxComponent *box) {
    const double zoom = box && box->getCanvas() ? box->getCanvas()->getZoomFactor() : 1.0;
    // The side is 8 canvas units but never less than 2 pixels on screen. At zoom 0.2, 8 units
    // would be 1.6 pixels, so the side becomes 2 / 0.2 = 10 units. Without a box or canvas the
    // zoom counts as 1.
    return zoom * 8.0 < 2.0 ? 2.0 / zoom : 8.0;
}

void BoxSizingComponent::getBoundsCanvasRelativeForBox(BoxComponent *box, SizingMode p, double &x,
                                                       double &y, double &w, double &h) {
    // Zeroed first, so a box without a canvas or parent yields an empty rectangle and not stale
    // values.
    x = y = w = h = 0;
    PatcherComponent *canvas = box ? box->getCanvas() : nullptr;
    juce::Component *parent = box ? box->getParentComponent() : nullptr;
    if (!canvas || !parent)
        return;
    // The box's pixels in world coordinates, then canvas units.
    const juce::Rectangle<int> r =
        canvas->getCanvasComponent()->getLocalArea(parent, box->getBounds());
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    canvas->worldToCanvas(r.getX(), r.getY(), x0, y0);
    canvas->worldToCanvas(r.getRight(), r.getBottom(), x1, y1);
    const double m = BoxComponent::getMargin();
    // The box component is larger than the box by a margin on every side; taking it off leaves the
    // box's own rectangle.
    const double X = x0 + m, Y = y0 + m, W = x1 - x0 - 2 * m, H = y1 - y0 - 2 * m;
    const double s = getSquareSizeForBox(box), hs = s / 2;
    // Starts out zeroed, so without a box object the border counts as 0.
    t_jboxdrawparams dp{};
    if (object *b = box->getBox())
        jbox_getdrawparams(reinterpret_cast<jbox *>(b), nullptr, &dp);
    // Half the border, so that a handle is centred on the middle of the border line. With a border
    // of 2 and a side of 8, a left handle starts at X + 1 - 4 = X - 3 and a right one at X + W - 1
    // - 4 = X + W - 5.
    const double hb = dp.d_bordersize / 2.0;
    switch (p) {
    case SIZING_TOPLEFT:
    case SIZING_BOTTOMLEFT:
    case SIZING_LEFT:
        x = X + (hb - hs);
        break;
    case SIZING_TOP:
    case SIZING_BOTTOM:
        x = X + W / 2 - hs;
        break;
    // What remains is the right-hand column; in the second switch, what remains is the bottom row.
    default:
        x = X + W - hb - hs;
        break;
    }
    switch (p) {
    case SIZING_TOPLEFT:
    case SIZING_TOP:
    case SIZING_TOPRIGHT:
        y = Y + (hb - hs);
        break;
    case SIZING_RIGHT:
    case SIZING_LEFT:
        y = Y + H / 2 - hs;
        break;
    default:
        y = Y + H - hb - hs;
        break;
    }
    w = h = s;
}

void BoxSizingComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) {
    // Uses the position and not the mode, so the two can differ.
    getBoundsCanvasRelativeForBox(box_, position_, x, y, w, h);
}

// Black on white reads on any background; patching display softens the
// outline, since every selected box there shows four.
void BoxSizingComponent::paint(juce::Graphics &g, const juce::AffineTransform &t) {
    const float s = float(getSquareSizeForBox(box_));
    juce::Path square;
    // Inset by half a unit so that the outline, one unit wide, stays within the bounds: with a
    // side of 8 the path runs from 0.5 to 7.5 and its stroke from 0 to 8.
    square.addRectangle(0.5f, 0.5f, s - 1.0f, s - 1.0f);
    // Set before drawing, so the square and its stroke are both given in canvas units.
    g.addTransform(t);
    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.fillPath(square);
    const bool presentation = box_->getCanvas() && box_->getCanvas()->getPresentation();
    g.setColour(juce::Colours::black.withAlpha(presentation ? 1.0f : 0.5f));
    g.strokePath(square, juce::PathStrokeType(1.0f));
}

void BoxSizingComponent::componentMovedOrResized(juce::Component &, bool, bool) {
    // Called when the box moves or changes size, which keeps the handle on its edge during a drag
    // too.
    updateComponentBounds();
}

// The handle does no resizing itself. Press, drag and release all go to the canvas in the name of
// the box, and the mode sent here tells it which edges are held.
void BoxSizingComponent::mouseDown(const juce::MouseEvent &e) {
    if (PatcherComponent *canvas = box_->getCanvas())
        canvas->mouseDown(e, box_, 4, long(mode_), false, false);
}

void BoxSizingComponent::mouseDrag(const juce::MouseEvent &e) {
    if (PatcherComponent *canvas = box_->getCanvas())
        canvas->mouseDrag(e, box_);
}

void BoxSizingComponent::mouseUp(const juce::MouseEvent &e) {
    if (PatcherComponent *canvas = box_->getCanvas())
        canvas->mouseUp(e, box_);
}

void BoxSizingComponent::mouseEnter(const juce::MouseEvent &) {
    // The hint appears only with this preference on, while leaving the handle clears the clue in
    // either case.
    if (preferences_getlong("layoutbubbles"))
        canvas_clue_message("jpatcher", "growbox");
}

void BoxSizingComponent::mouseExit(const juce::MouseEvent &) {
    canvas_clue_clear();
}
