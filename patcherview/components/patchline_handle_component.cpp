/*
** patcherview/components/patchline_handle_component.cpp
** An end handle of a selected patch line.
*/
#include "patcherview/components/patchline_handle_component.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patchline_component.h"

#include "boxes/lines/patchline_shape.h"

#include "qor/attr.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cmath>

namespace {

// Distance from the line's end to the handle's segment, and its length.
constexpr double kSegment = 6.0;
// The circle has a radius of 3 inside bounds that reach 6 from the centre, so 3 units stay free on
// each side for the outline.
constexpr double kDiameter = 6.0;

juce::Point<float> along(t_jpath *path, double d) {
    double x = 0, y = 0;
    jgraphics_path_getpointalongpath(path, d, &x, &y);
    return {float(x), float(y)};
}

} // namespace

// The canvas must not be null, since the base class takes its zoom controller. Without a layer to
// join, the handle is left with no parent.
PatchlineHandleComponent::PatchlineHandleComponent(PatcherComponent *canvas,
                                                   PatchlineComponent *line, int pointIndex)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), line_(line),
      point_index_(pointIndex) {
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    // addChildComponent leaves the handle invisible, so the next call alone decides whether it
    // shows: a handle made while the canvas is connecting stays hidden.
    if (PatcherLayerComponent *layer = canvas_->getHideWhenDraggingLayer()) {
        layer->addChildComponent(this);
        setVisible(!canvas_->isConnecting());
    }
    updateComponentBounds();
}

PatchlineHandleComponent::~PatchlineHandleComponent() {
    // Otherwise the canvas would go on naming a deleted component as its active handle.
    if (canvas_->getActivePatchlineHandleComponent() == this)
        canvas_->setActivePatchlineHandleComponent(nullptr);
}

object *PatchlineHandleComponent::line() const { return line_ ? line_->getPatchline() : nullptr; }

object *PatchlineHandleComponent::getBox() const {
    object *l = line();
    return !l ? nullptr : getIsOnOutletSide() ? jpatchline_get_box1(l) : jpatchline_get_box2(l);
}

long PatchlineHandleComponent::getIndex() const {
    object *l = line();
    return !l                    ? -1
           : getIsOnOutletSide() ? long(jpatchline_get_outletnum(l))
                                 : long(jpatchline_get_inletnum(l));
}

// Length 15 gives 1.5: the outlet segment runs from 1.5 to 7.5 and the inlet one from 7.5 to 13.5,
// so they meet in the middle. Length 12 gives 0, length 10 gives -1, and from length 6 down the
// result stays at -3.
double PatchlineHandleComponent::endOffsetForLength(double length) {
    return length < 17.4 ? std::max((length - 12.0) / 2.0, -3.0) : 3.6;
}

// Besides the bounds this sets the colours, segment and centre that painting and hit testing use,
// so it must run before them. When there is no usable path the bounds are empty and those fields
// keep their earlier values.
void PatchlineHandleComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) {
    x = y = w = h = 0;
    object *l = line();
    // A path is asked for only if the line has two points or more and still has the point this
    // handle stands for.
    const int n = l ? line_->getNumPoints() : 0;
    t_jpath *path = n >= 2 && point_index_ < n ? jpatchline_getpath(l) : nullptr;
    if (!path)
        return;
    const double length = jgraphics_path_getlength(path);
    const double c = endOffsetForLength(length);
    double d = 0;
    if (getIsOnOutletSide()) {
        fill_ = juce::Colours::lightgreen.withAlpha(0.3f);
        stroke_ = juce::Colours::darkgreen;
        d = c >= 0 ? c : 0;
    } else {
        fill_ = juce::Colours::red.withAlpha(0.3f);
        stroke_ = juce::Colours::darkred;
        d = c >= 0 ? length - c - kSegment : length;
    }
    if (c < 0) {
        // Too short to lie along: upright, just past the end it stands for.
        const juce::Point<float> p = along(path, d);
        // With length 8, c is -2: the outlet segment runs from 2 above the line's start to 4 below
        // it, centre 1 below; the inlet segment runs from 4 above the line's end to 2 below it,
        // centre 1 above. The two centres thus move apart vertically on a downward line.
        const float fc = float(c), s = float(kSegment);
        segment_ = getIsOnOutletSide() ? juce::Line<float>(p.x, p.y + fc, p.x, p.y + fc + s)
                                       : juce::Line<float>(p.x, p.y - fc - s, p.x, p.y - fc);
    } else {
        segment_ = {along(path, d), along(path, d + kSegment)};
    }
    const float span = segment_.getLength();
    const juce::Point<float> a = segment_.getStart(), b = segment_.getEnd();
    // The centre lies 3 units along the straight chord, which is the midpoint of a full 6-unit
    // segment. On a bend the chord is shorter, so it falls past the middle. A zero span would
    // divide by zero, hence the start point instead.
    centre_ = span > 0 ? a + (b - a) * (3.0f / span) : a;
    x = centre_.x - 6.0;
    y = centre_.y - 6.0;
    w = h = 12.0;
    // The circle is built around the old centre; dropping it makes the next hitTest or paint build
    // it anew.
    circle_.reset();
}

// The circle is kept in canvas units, so both hitTest and paint have to convert between the canvas
// and this component.
void PatchlineHandleComponent::updatePath() {
    circle_ = std::make_unique<juce::Path>();
    const float r = float(kDiameter / 2);
    circle_->addEllipse(centre_.x - r, centre_.y - r, 2 * r, 2 * r);
}

// Inside the circle exactly when the way to its centre crosses no outline.
bool PatchlineHandleComponent::hitTest(int x, int y) {
    if (!circle_)
        updatePath();
    if (!circle_)
        return false;
    // The pointer is brought into the circle's canvas units first. With the centre at (50, 50), a
    // pointer at (52, 50) crosses no outline and hits, while one at (55, 50) crosses it at 53 and
    // misses, though it is within the bounds.
    double cx = 0, cy = 0;
    canvas_->componentPositionToCanvas(this, x, y, cx, cy);
    return !circle_->intersectsLine({float(cx), float(cy), centre_.x, centre_.y});
}

void PatchlineHandleComponent::paint(juce::Graphics &g, const juce::AffineTransform &t) {
    if (isMouseButtonDown())
        return; // the canvas draws the end being dragged
    if (!circle_)
        updatePath();
    // The circle has canvas coordinates, so after t the drawing is shifted by the canvas origin's
    // position in this component; without that it would land outside the small bounds.
    int ox = 0, oy = 0;
    canvas_->canvasToComponentPosition(this, 0, 0, ox, oy);
    g.addTransform(t.translated(float(ox), float(oy)));
    g.setColour(isMouseOver() ? fill_.withAlpha(1.0f) : fill_);
    g.fillPath(*circle_);
    g.setColour(stroke_);
    g.strokePath(*circle_, juce::PathStrokeType(1.0f));
}

namespace {

// Made once per run of the toolkit and ended with it, before the display
// it was made for.
struct CopyingCursor : juce::DeletedAtShutdown {
    explicit CopyingCursor(juce::MouseCursor c) : cursor(std::move(c)) {}
    // Clearing the pointer lets a later start of the toolkit make a new cursor instead of
    // returning the deleted one.
    ~CopyingCursor() override { s_made = nullptr; }
    juce::MouseCursor cursor;
    static inline CopyingCursor *s_made = nullptr;
};

} // namespace

// The object is made on first use and deleted by the toolkit at shutdown, so callers must not keep
// the reference beyond that.
const juce::MouseCursor &PatchlineHandleComponent::copyingCursor() {
    if (!CopyingCursor::s_made)
        CopyingCursor::s_made = new CopyingCursor([] {
            juce::Image image(juce::Image::ARGB, 21, 21, true);
            juce::Graphics g(image);
            juce::Path arrow;
            arrow.startNewSubPath(1.5f, 1.5f);
            arrow.lineTo(1.5f, 14.5f);
            arrow.lineTo(4.5f, 11.5f);
            arrow.lineTo(7.0f, 17.0f);
            arrow.lineTo(9.0f, 16.0f);
            arrow.lineTo(6.5f, 10.5f);
            arrow.lineTo(10.5f, 10.5f);
            arrow.closeSubPath();
            g.setColour(juce::Colours::white);
            g.fillPath(arrow);
            g.setColour(juce::Colours::black);
            g.strokePath(arrow, juce::PathStrokeType(1.0f));
            // The badge's centre is at 15.5 both ways, and the two bars below cross exactly there
            // to form the plus.
            const juce::Rectangle<float> badge(11.5f, 11.5f, 8.0f, 8.0f);
            g.setColour(juce::Colours::white);
            g.fillRect(badge);
            g.setColour(juce::Colours::black);
            g.drawRect(badge, 1.0f);
            g.fillRect(13.5f, 15.0f, 4.0f, 1.0f);
            g.fillRect(15.0f, 13.5f, 1.0f, 4.0f);
            // The hot spot (1, 1) sits at the arrow's tip, so the cursor points where the arrow
            // does.
            return juce::MouseCursor(image, 1, 1);
        }());
    return CopyingCursor::s_made->cursor;
}

// The modifier is read at the time of the call. mouseEnter and mouseMove both call this, so a key
// pressed over a resting pointer shows at its next move.
void PatchlineHandleComponent::updateMouseCursor() {
    if (juce::ModifierKeys::getCurrentModifiers().isAltDown())
        setMouseCursor(copyingCursor());
    else
        setMouseCursor(juce::MouseCursor::NormalCursor);
}

void PatchlineHandleComponent::visibilityChanged() {
    if (isShowing())
        updateComponentBounds();
}

void PatchlineHandleComponent::mouseEnter(const juce::MouseEvent &) {
    updateMouseCursor();
    canvas_->setActivePatchlineHandleComponent(this);
    repaint();
}

void PatchlineHandleComponent::mouseExit(const juce::MouseEvent &) {
    canvas_->setActivePatchlineHandleComponent(nullptr);
    repaint();
}

// The canvas handler gets the position in its own coordinates; the handle's would be off by the
// handle's place on the canvas.
void PatchlineHandleComponent::mouseMove(const juce::MouseEvent &e) {
    updateMouseCursor();
    canvas_->mouseMove(e.getEventRelativeTo(canvas_));
}

// The toolkit sends the rest of a drag to the component that was pressed, so the handle has to
// pass on the drag and release as well as the press.
void PatchlineHandleComponent::mouseDown(const juce::MouseEvent &e) {
    canvas_->mouseDown(e.getEventRelativeTo(canvas_));
}

void PatchlineHandleComponent::mouseDrag(const juce::MouseEvent &e) {
    canvas_->mouseDrag(e.getEventRelativeTo(canvas_));
}

void PatchlineHandleComponent::mouseUp(const juce::MouseEvent &e) {
    canvas_->mouseUp(e.getEventRelativeTo(canvas_));
}
