/*
** patcherview/components/patchline_component.cpp
** The patch line component: its bounds, hit test and painting through the
** line object, and the badges, bubble and travelling dot around it.
*/
#include "patcherview/components/patchline_component.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patchline_badge_component.h"
#include "patcherview/components/patchline_handle_component.h"
#include "patcherview/components/patchline_info_badge_component.h"
#include "patcherview/components/patchline_message_animation.h"
#include "patcherview/components/patchline_watch.h"
#include "patcherview/components/watchpoint_display_component.h"

#include "graphics/context/context_create.h"
#include "graphics/path/path_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "boxes/lines/patchline_shape.h"
#include "boxes/lines/patchline_types.h"

#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cmath>

// Presents one line object on the canvas by sending it messages for bounds, painting and hit
// tests, and keeps the pieces attached to it in step. After a change to the line,
// notify_linechanged moves the handles, recomputes the bounds, refreshes the badge and then
// broadcasts to listeners, the badge among them. Hover, selection and watchpoint events create or
// drop the other pieces on demand. The badges and the animation are children of the canvas's
// patching tools layer but are owned here, whereas the bubble is held through a safe pointer that
// turns null if it is deleted elsewhere.
const juce::Identifier PatchlineComponent::PROP_PATCHLINECOMPONENT("PatchlineComponent");

namespace {
// The slot is built on first use, so it is ready even when a static initialiser elsewhere sets or
// reads the clock.
std::function<int64_t()> &clock_slot() {
    static std::function<int64_t()> clock;
    return clock;
}
} // namespace

void PatchlineComponent::setMillisecondClock(std::function<int64_t()> clock) {
    clock_slot() = std::move(clock);
}

int64_t PatchlineComponent::now() {
    const auto &clock = clock_slot();
    return clock ? clock() : int64_t(juce::Time::getMillisecondCounter());
}

PatchlineComponent::PatchlineComponent(PatcherComponent *canvas, object *line)
    : SelectableComponent(canvas), canvas_(canvas), line_(line) {
    getProperties().set(PROP_PATCHLINECOMPONENT, 1);
    getProperties().set(PatcherComponent::PROP_SELECTED, 0);
    setInterceptsMouseClicks(false, false);
    updateBadge();
}

// Pieces go in the order that keeps each one's listeners alive while it
// goes: the bubble and dot hold pointers to this component and the badge.
PatchlineComponent::~PatchlineComponent() {
    if (juce::Component *bubble = watchpoint_display_.getComponent())
        delete bubble;
    setComponentEffect(nullptr);
    // The canvas is told while the badges and handles still exist; the animation then goes before
    // the badge whose pointer it was given.
    canvas_->notifyPatchlineComponentIsAboutToDie(this, line_);
    animation_.reset();
    temp_badge_.reset();
    badge_.reset();
    deleteHandles(nullptr);
}

void PatchlineComponent::deleteHandles(PatchlineHandleComponent *keep) {
    // Counting down keeps the remaining indices valid as entries are removed. A handle leaves the
    // array before its deletion, so the array holds no dangling pointer meanwhile.
    for (int i = handles_.size(); --i >= 0;)
        if (PatchlineHandleComponent *h = handles_[i]; h != keep) {
            handles_.remove(i);
            delete h;
        }
}

symbol *PatchlineComponent::getType() { return gensym("patchline"); }

// The handle being dragged outlives the selection: the reconnect that
// holds it ends first.
void PatchlineComponent::selectionStatusChanged(bool selected) {
    if (!selected) {
        PatchlineHandleComponent *active = canvas_->getActivePatchlineHandleComponent();
        // The active handle may be null or belong to another line; in both cases all of this
        // line's handles go.
        deleteHandles(handles_.contains(active) ? active : nullptr);
        return;
    }
    const int n = getNumPoints();
    // Only the two ends get handles: a line with four points gets them at indices 0 and 3.
    for (int index : {0, n - 1})
        handles_.add(new PatchlineHandleComponent(canvas_, this, index));
}

void PatchlineComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) {
    // The zeros make the result an empty rectangle if the line fills nothing in.
    double r[4] = {0, 0, 0, 0};
    object_method(line_, gensym("getbounds"), r);
    x = r[0];
    y = r[1];
    w = r[2];
    h = r[3];
}

void PatchlineComponent::paint(juce::Graphics &g, const juce::AffineTransform &t) {
    ZoomController *zoom = getZoomController();
    // Moves the origin from this component's corner to the canvas origin, so that t can map canvas
    // units directly. With the canvas origin at (0, 0) and the component at (120, 40), the shift
    // is (-120, -40).
    g.setOrigin(zoom->getCanvasOriginX() - getX(), zoom->getCanvasOriginY() - getY());
    if (mouse_over_) {
        if (t_jpath *stroked = jpatchline_getstrokedpath(line_)) {
            juce::Path p = jgraphics_juce_path_from_path(stroked);
            p.applyTransform(t);
            // The shadow radius is an integer in pixels and is not scaled by t, so the scale is
            // taken from the determinant: a zoom of 2 gives determinant 4, scale 2 and radius 4.
            // Drawing it first puts the shadow beneath the line.
            const float scale = std::sqrt(std::abs(t.getDeterminant()));
            juce::DropShadow(juce::Colours::black, int(std::lround(2.0f * scale)), {})
                .drawForPath(g, p);
        }
    }
    double x, y, w, h;
    getBoundsCanvasRelative(x, y, w, h);
    object *view = canvas_->getPatcherView();
    t_jgraphics *context = jgraphics_create_internal(&g, t, w, h);
    // The view refers to this context only while the line paints; the pointer is cleared before
    // the context is destroyed.
    patcherview_set_jgraphics(view, context);
    // While boxes are being moved, a selected line is painted as unselected.
    const bool selected = isSelectedHere() && !canvas_->isMovingBoxes();
    object_method(line_, gensym("paint"), view, qlong(selected ? 1 : 0), qlong(mouse_over_ ? 1 : 0));
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_destroy(context);
}

// The minimum matters at small zooms: 0.1 gives 0.35, which rounds to 0, and an empty square would
// hit nothing.
int PatchlineComponent::hitSquareSide(double zoom) {
    // Halves round away from zero (3.5 gives 4, 10.5 gives 11), not to even.
    return int(juce::jmax(1L, std::lround(zoom * 3.5)));
}

bool PatchlineComponent::hitTest(int x, int y) { return hitTest(x, y, nullptr); }

bool PatchlineComponent::hitTest(int x, int y, int *segment) {
    const int s = hitSquareSide(canvas_->getZoomFactor());
    // Adding the component's position turns local coordinates into those of its parent, which
    // getBounds uses. The halving is integral, so a side of 11 reaches from 5 before the point to
    // 6 after it.
    return intersects({x + getX() - s / 2, y + getY() - s / 2, s, s}, segment);
}

bool PatchlineComponent::intersects(const juce::Rectangle<int> &r, int *segment) {
    const juce::Rectangle<int> bounds = getBounds();
    if (!r.intersects(bounds))
        return false;
    if (r.contains(bounds))
        return true;
    // Both corners are converted because the line expects canvas units, as a position followed by
    // a width and height.
    double x0, y0, x1, y1;
    canvas_->worldToCanvas(r.getX(), r.getY(), x0, y0);
    canvas_->worldToCanvas(r.getRight(), r.getBottom(), x1, y1);
    atom args[4];
    atom_setfloat(&args[0], x0);
    atom_setfloat(&args[1], y0);
    atom_setfloat(&args[2], x1 - x0);
    atom_setfloat(&args[3], y1 - y0);
    // The line answers the segment through the message's return value, as
    // the patcher's own line hit test reads it; a line without the
    // message is never hit.
    static symbol *const hittest = gensym("hittest");
    if (!my_object_getmethod(line_, hittest))
        return false;
    const auto hit = reinterpret_cast<qlong>(typedmess(line_, hittest, 4, args));
    // Segment 0 is a valid hit and -1 means a miss, so the result must not be tested as a boolean.
    // On a miss the caller's segment becomes -1.
    if (segment)
        *segment = int(hit);
    return hit != -1;
}

int PatchlineComponent::getNumPoints() const {
    qlong argc = 0;
    atom *argv = nullptr;
    // The attribute hands back an allocated flat list of x, y pairs that the caller must free, so
    // 8 atoms make 4 points. A failed read counts as none, yet a returned buffer is still freed.
    if (object_attr_getvalueof(line_, gensym("allpoints"), &argc, &argv) != QERR_NONE)
        argc = 0;
    if (argv)
        sysmem_freeptr(argv);
    return int(argc / 2);
}

void PatchlineComponent::resized() { updateShowingHandles(); }

void PatchlineComponent::updateShowingHandles() {
    for (PatchlineHandleComponent *h : handles_)
        if (h->isShowing())
            h->update();
}

// A line moved without changing size hears no resize: its handles follow
// here as well.
void PatchlineComponent::notify_linechanged() {
    updateShowingHandles();
    updateComponentBounds();
    repaint();
    updateBadge();
    // Listeners run before this returns. Coming last, the broadcast finds the new bounds in place
    // and also reaches a badge that updateBadge has just made.
    sendSynchronousChangeMessage();
}

void PatchlineComponent::updateBadge() {
    // A badge exists only while the line has a watchpoint or is disabled; resetting it also takes
    // it off the tools layer.
    if (!patchline_has_watch_or_disabled(line_)) {
        badge_.reset();
        return;
    }
    if (!badge_) {
        badge_ = std::make_unique<PatchlineBadgeComponent>(this);
        canvas_->getPatchingToolsLayer()->addAndMakeVisible(badge_.get());
    }
    badge_->updateComponentBounds();
    badge_->repaint();
}

void PatchlineComponent::showTemporaryBadge() {
    temp_badge_ = std::make_unique<PatchlineInfoBadgeComponent>(this);
    canvas_->getPatchingToolsLayer()->addAndMakeVisible(temp_badge_.get());
    temp_badge_->updateComponentBounds();
    temp_badge_->repaint();
}

void PatchlineComponent::updateTemporaryBadge(bool force) {
    if (!jpatchline_ismultichannelsignal(line_))
        return;
    if ((mouse_over_ || force) && !temp_badge_)
        showTemporaryBadge();
    else if (!mouse_over_)
        temp_badge_.reset();
}

void PatchlineComponent::setMouseIsOver(bool over) {
    // The flag is stored first because updateTemporaryBadge and the repaint both read it.
    mouse_over_ = over ? 1 : 0;
    updateBadge();
    updateTemporaryBadge(false);
    repaint();
}

bool PatchlineComponent::isSelectedHere() const {
    return bool(getProperties().getWithDefault(PatcherComponent::PROP_SELECTED, false));
}

// Box1 is the source, so its outlet is marked, and box2 gets the inlet; -1 clears the mark. A box
// with no component on this canvas is skipped.
void PatchlineComponent::hiliteConnectedInletAndOutlet(bool on) {
    if (BoxComponent *from = canvas_->boxComponentFromBox(jpatchline_get_box1(line_)))
        from->setHilitedInletOutlet(on ? int(jpatchline_get_outletnum(line_)) : -1, true);
    if (BoxComponent *to = canvas_->boxComponentFromBox(jpatchline_get_box2(line_)))
        to->setHilitedInletOutlet(on ? int(jpatchline_get_inletnum(line_)) : -1, false);
}

void PatchlineComponent::getLongestSegmentCanvasRelative(double &x1, double &y1, double &x2,
                                                         double &y2) {
    x1 = y1 = x2 = y2 = 0;
    qlong argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(line_, gensym("allpoints"), &argc, &argv) != QERR_NONE)
        argc = 0;
    // Squared lengths are enough for comparing. Starting at -1 lets even a zero-length segment
    // win, so coinciding points give their own position instead of (0, 0). Points (0, 0), (0, 30),
    // (40, 30) score 900 and 1600, so the second segment is returned; on a tie the earlier one
    // stays. Fewer than two points leave zeros.
    double best = -1;
    for (qlong i = 0; i + 3 < argc; i += 2) {
        const double ax = atom_getfloat(argv + i), ay = atom_getfloat(argv + i + 1);
        const double bx = atom_getfloat(argv + i + 2), by = atom_getfloat(argv + i + 3);
        const double d = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
        if (d > best) {
            best = d;
            x1 = ax, y1 = ay, x2 = bx, y2 = by;
        }
    }
    if (argv)
        sysmem_freeptr(argv);
}

void PatchlineComponent::movePatchlineHandleComponentToThisLine(PatchlineHandleComponent *h) {
    if (!h || handles_.contains(h))
        return;
    // The handle leaves the other line's array before joining this one, because a line deletes the
    // handles it lists and two entries would mean a double delete.
    if (PatchlineComponent *other = h->getLineComponent(); other && other != this)
        other->handles_.removeFirstMatchingValue(h);
    handles_.add(h);
    h->setLineComponent(this);
}

// Messages are ignored while the line has no badge. The bubble is made at the first message and
// reused, or made again if it has been deleted since.
void PatchlineComponent::watchpointGotMessage() {
    if (!badge_)
        return;
    badge_->repaint();
    auto *bubble = getWatchpointDisplay();
    if (!bubble) {
        bubble = new WatchpointDisplayComponent(this);
        watchpoint_display_ = bubble;
    }
    bubble->show();
}

void PatchlineComponent::updatePulsation() {
    // Starting creates the animation if needed and triggers it again on repeated calls. Once the
    // line stops pulsating, the animation is not dropped here but plays its continue run first.
    if (patchline_pulsates(line_)) {
        if (!animation_) {
            animation_ = std::make_unique<PatchlineMessageAnimation>(this, badge_.get());
            canvas_->getPatchingToolsLayer()->addAndMakeVisible(animation_.get());
        }
        animation_->triggerBreakpointAnimation();
    } else if (animation_) {
        animation_->triggerContinueAnimation();
    }
}

WatchpointDisplayComponent *PatchlineComponent::getWatchpointDisplay() const {
    return dynamic_cast<WatchpointDisplayComponent *>(watchpoint_display_.getComponent());
}

// When the animation itself calls this, it is destroyed before the call returns and must not touch
// its members afterwards.
void PatchlineComponent::deleteMessageAnimation() { animation_.reset(); }
