/*
** patcherview/canvas/patcher_component_pointer.cpp
** Pointer gestures on the empty canvas: the press and its release, the
** rubber band and what it selects, clicks and corner drags on patch
** lines, the open rectangle's edges, hand scrolling and auto-scrolling,
** and the new object box of a quick double click.
*/
#include "patcherview/canvas/patcher_component.h"
#include "graphics/input/mouse_cursor.h"

#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/patchline_handle_component.h"
#include "patcherview/components/selected_component_set.h"
#include "patcherview/view/patcherview_newobject.h"
#include "patcherview/view/patcherview_object.h"

#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/geometry/patcher_geometry.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jpatchercontroller.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/patchline.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// Control counts as well as the right button, so a Control-click is treated as a request for the
// context menu and not as a plain click.
bool contextual(const juce::ModifierKeys &m) {
    return m.isCtrlDown() || m.isPopupMenu() || m.isRightButtonDown();
}

patcherview *view_record(object *v) { return reinterpret_cast<patcherview *>(v); }

} // namespace

// ---- the press shared with boxes ----

void PatcherComponent::beginMouseDown(const juce::MouseEvent &e, juce::Component *pressed) {
    // Records who pressed, where, when and with which source. Later drags and releases are checked
    // against this record, and inside_mouse_down_ stays set until the release clears it.
    inside_mouse_down_ = true;
    pressed_ = pressed;
    press_source_ = e.source.getIndex();
    press_source_type_ = int(e.source.getType());
    press_position_ = e.position; // callers pass events relative to this canvas
    press_mods_ = e.mods;
    press_time_ = e.eventTime;
}

bool PatcherComponent::insideMouseDownForEvent(const juce::MouseEvent &e) const {
    // Both the index and the type must match, so a second finger or another device can't drag or
    // end a press it didn't begin.
    return inside_mouse_down_ && e.source.getIndex() == press_source_ &&
           int(e.source.getType()) == press_source_type_;
}

// The old two-argument form: a press on a component with nothing decided.
bool PatcherComponent::mouseDown(const juce::MouseEvent &e, juce::Component *component) {
    beginMouseDown(e, component);
    return true;
}

// ---- the empty canvas ----

void PatcherComponent::mouseDown(const juce::MouseEvent &event) {
    // A second press arriving while one is held is ignored, which keeps the recorded source and
    // position those of the first.
    if (inside_mouse_down_)
        return;
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    pending_line_finished_ = false;
    beginMouseDown(e, this);
    grabKeyboardFocus();
    contextual_toggle_ = false;
    line_just_added_ = false;
    aborted_pending_ = false;
    last_position_ = e.getPosition();
    clearMouseHistory();
    addMousePositionToHistory(e);
    // Zero width and height make the band empty, and repaintDragRect returns on an empty band, so
    // a press that never drags repaints nothing. It also wipes the band of the last gesture.
    rubber_band_rect_ = {last_position_.x, last_position_.y, 0, 0};
    setCurrentUseBox(nullptr);
    setLearningFocusBox(nullptr, false);
    if (getLocked()) {
        // Remembers the lock state of the press. The release branches on this and not on the
        // current state, so a lock switched in mid-press doesn't finish the gesture by the wrong
        // path.
        press_locked_ = true;
        if (e.mods.isShiftDown() && e.mods.isCommandDown()) {
            drag_scroll_ = true;
            scroll_acc_x_ = scroll_acc_y_ = 0;
        }
        return;
    }
    press_locked_ = false;
    object_notify(view_, gensym("startdrag"), nullptr);
    if (!pending_lines_.empty()) {
        // Any press with lines pending belongs to them and goes no further. The mark outlives the
        // lines, so the release can tell this press from a plain Command-click even when none are
        // left pending.
        aborted_pending_ = true;
        if (e.mods.isAltDown() && segmented_cord_) {
            object *first = pending_lines_.front();
            const qlong n = jpatchline_get_nummidpoints(first);
            // Takes a point back out of the line being drawn. The end to work from depends on
            // where the line began: with 4 midpoints, index 2 is sent when it started at an
            // outlet, otherwise 1. Below 2 midpoints nothing is removed.
            if (n >= 2) {
                atom a;
                atom_setlong(&a, connect_from_outlet_ ? n - 2 : 1);
                object_method_typed(first, gensym("removesegment"), 1, &a, nullptr);
            }
        } else if (!e.mods.isCommandDown() && (mouse_near_type_ == 2 || mouse_near_type_ == 3) &&
                   dynamic_cast<BoxComponent *>(mouse_near_.getComponent())) {
            // Without Command, a press while the pointer state names a box with type 2 or 3
            // completes the connection.
            finishPendingLine(e);
        } else if (!segmented_cord_) {
            // Elsewhere, or with Command held, a plain cord is given up, while a segmented one
            // gets a further point at the pointer and stays pending.
            abandonPendingLine(false);
        } else {
            insertPendingLineEndpoint(pending_lines_.front(), e.getPosition());
        }
        return;
    }
    int segment = 0;
    // Tested before anything is deselected, because handleClickOnPatchline has selection rules of
    // its own and may keep the present selection.
    if (PatchlineComponent *line = getPatchLineForMouseEvent(e, &segment)) {
        handleClickOnPatchline(e, line, segment);
        return;
    }
    if (!e.mods.isShiftDown() && !contextual(e.mods)) {
        deselectAll(BoxSelection);
        group_individual_ = nullptr;
    }
    bool w = false, h = false, device = false;
    // Comes after the boxes are deselected but before the lines are, so a press on the rectangle's
    // edge clears selected boxes and leaves selected lines alone.
    if (canSizeOpenRect(e, w, h, device) && (w || h)) {
        openrect_width_ = w;
        openrect_height_ = h;
        openrect_device_ = device;
        double r[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(patcher_, gensym("openrect"), 4, r);
        if (device)
            r[2] = object_attr_getfloat(patcher_, gensym("devicewidth"));
        // The starting rectangle is kept for the whole drag. Each step is worked out from it and
        // not from the step before, so rounding and the minimum size don't add up.
        openrect_start_ = {r[0], r[1], r[2], r[3]};
        jpatchercontroller_begintransaction_localized(
            controller_, gensym(device ? "Change Device Width" : "Change Initial Window Position"));
        // Tells mouseUp to close the transaction. The one opened here spans the whole drag, so the
        // many attribute changes count as a single edit.
        transaction_open_ = true;
        callListeners([this](PatcherComponentListener &l) { l.sizeOpenRectBegin(this); });
        return;
    }
    if (!e.mods.isShiftDown() && !contextual(e.mods))
        deselectAll(LineSelection);
    if (e.mods.isShiftDown() && e.mods.isCommandDown()) {
        drag_scroll_ = true;
        scroll_acc_x_ = scroll_acc_y_ = 0;
    }
}

void PatcherComponent::mouseDrag(const juce::MouseEvent &event) {
    if (!insideMouseDownForEvent(event) || isCurrentlyBlockedByAnotherModalComponent())
        return;
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    // Comes before the lock test, since hand scrolling also works on a locked canvas.
    if (drag_scroll_) {
        handleDragScroll(e);
        return;
    }
    if (getLocked() || view_record(view_)->v_ismappingenabled)
        return;
    inside_canvas_drag_ = true;
    // Called before the position is compared, so repeated drag events from a pointer held still
    // outside the view go on scrolling it.
    handleDragAutoScroll(e);
    if (e.getPosition() != last_position_) {
        // The order settles which gesture owns the drag: pending lines, then a line segment, then
        // a line's handle, then the open rectangle. The rubber band comes last and needs a press
        // that hit nothing.
        if (!pending_lines_.empty()) {
            updatePendingLinesEndpoint(e.getPosition());
        } else if (drag_segment_) {
            handleDragPatchline(e);
        } else if (getActivePatchlineHandleComponent()) {
            handleDragConnection(e);
        } else if (openrect_width_ || openrect_height_) {
            double px = 0, py = 0, sx = 0, sy = 0;
            componentPositionToCanvas(this, e.x, e.y, px, py);
            componentPositionToCanvas(this, int(press_position_.x), int(press_position_.y), sx, sy);
            // Both points are turned into canvas units before they are subtracted, so the change
            // is in the same units as the size. From a width of 400, a drag of 50 to the left
            // gives 350, and one of 500 gives the minimum of 5.
            const double width = std::max(5.0, openrect_start_.width + (px - sx));
            const double height = std::max(5.0, openrect_start_.height + (py - sy));
            if (openrect_device_) {
                atom a;
                atom_setfloat(&a, width);
                jpatchercontroller_setpatcherattr(controller_, gensym("devicewidth"), 1, &a);
            } else {
                // The attribute is set as a whole, so the position and the side not being dragged
                // are sent with their starting values.
                atom a[4];
                atom_setfloat(a, openrect_start_.x);
                atom_setfloat(a + 1, openrect_start_.y);
                atom_setfloat(a + 2, openrect_width_ ? width : openrect_start_.width);
                atom_setfloat(a + 3, openrect_height_ ? height : openrect_start_.height);
                jpatchercontroller_setpatcherattr(controller_, gensym("openrect"), 4, a);
            }
            callListeners([this](PatcherComponentListener &l) { l.sizedOpenRect(this); });
        } else if (press_hit_ == 0) {
            // On the first step each box and line stores whether it was selected. selectWithin
            // compares against that snapshot, so sweeping the band over an item and back again
            // restores it.
            if (!rubber_band_) {
                rubber_band_ = true;
                for (auto &c : box_components_)
                    c->getProperties().set(PROP_SELECTED_AT_DRAG_START, c->isSelected());
                for (auto &c : line_components_)
                    c->getProperties().set(PROP_SELECTED_AT_DRAG_START, line_selection_->contains(c.get()));
            } else {
                // Repaints the old band's area before the rectangle is replaced; otherwise a
                // shrinking band would leave traces behind.
                repaintDragRect();
            }
            // Handles a drag in any direction by taking the smaller corner and the absolute
            // distances. Pressing at (10, 20) and dragging to (4, 30) gives x 4, y 20, width 7,
            // height 11; the added 1 keeps the band from ever being empty.
            const juce::Point<int> p = press_position_.toInt(), q = e.getPosition();
            rubber_band_rect_ = {std::min(p.x, q.x), std::min(p.y, q.y), std::abs(q.x - p.x) + 1,
                                 std::abs(q.y - p.y) + 1};
            repaintDragRect();
            // Boxes are selected in every band, lines only while Alt is held; Shift toggles
            // against the snapshot.
            selectWithin(true, e.mods.isAltDown(), &rubber_band_rect_, e.mods.isShiftDown());
        }
        // Updated after the handlers, because handleDragPatchline measures its step from the
        // previous position.
        last_position_ = e.getPosition();
        addMousePositionToHistory(e);
    }
    inside_canvas_drag_ = false;
}

void PatcherComponent::mouseUp(const juce::MouseEvent &event) {
    if (!insideMouseDownForEvent(event))
        return;
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    // Shared by the several ways out of a release. The path that forgets to call it would leave
    // inside_mouse_down_ set, and mouseDown would then ignore further presses.
    auto end_press = [this] {
        pressed_ = nullptr;
        inside_mouse_down_ = false;
        press_source_ = -1;
    };
    if (press_locked_) {
        // Worked out before the toggle below is changed, since it depends on the toggle's old
        // value. A release that ends a hand scroll shows no menu.
        const bool menu = contextual(e.mods) && !contextual_toggle_ && !drag_scroll_;
        if (contextual(e.mods)) {
            if (contextual_toggle_) {
                contextual_toggle_ = false;
                end_press();
                return;
            }
            contextual_toggle_ = true;
        }
        // The press is closed before the command and the menu, so whatever they set off finds the
        // canvas with no press in progress.
        end_press();
        if (e.mods.isCommandDown() && !drag_scroll_) {
            atom a;
            atom_setsym(&a, gensym("edit"));
            object_method_typed(view_, gensym("updatecommand"), 1, &a, nullptr);
        }
        drag_scroll_ = false;
        if (menu)
            showPatcherContextMenu(e);
        return;
    }
    const bool was_band = rubber_band_;
    rubber_band_ = false;
    // A segmented or continued connection survives the release and waits for the next press,
    // unless Command is held. Other pending lines end here: Command drops them, a plain release
    // finishes them.
    if (!pending_lines_.empty() &&
        !((segmented_cord_ || continued_connection_) && !e.mods.isCommandDown())) {
        if (e.mods.isCommandDown())
            abandonPendingLine(false);
        else
            finishPendingLine(e);
        end_press();
        object_notify(view_, gensym("enddrag"), nullptr);
        return;
    }
    // Closes whichever transaction the press opened, the open rectangle's or a segment move's.
    // Since the double click is tested in the else branch, such a drag can't also create an
    // object.
    if (transaction_open_) {
        jpatchercontroller_endtransaction(controller_);
        transaction_open_ = false;
    } else if (!was_band && !e.mods.isAnyModifierKeyDown() && !contextual(e.mods) &&
               press_hit_ == 0 &&
               prev_press_hit_ == 0 && e.getNumberOfClicks() == 2 &&
               (e.eventTime - press_time_).inMilliseconds() <
                   juce::MouseEvent::getDoubleClickTimeout()) {
        // Reached when this press and the one before it both hit nothing, no modifier is held and
        // no band was drawn. The second press must also be let go within the double-click time, so
        // press, press and hold makes no object.
        showObjectPalette(e);
    }
    // Shift on a line already selected takes it out, but at the release. line_just_added_ marks a
    // line this same press selected, which would otherwise be removed again at once.
    if (press_hit_ == 5 && e.mods.isShiftDown() && !line_just_added_)
        if (auto *line = dynamic_cast<PatchlineComponent *>(pressed_.getComponent()))
            if (line_selection_->contains(line))
                line_selection_->deselect(line);
    // Used below to leave the pointer state untouched after a Command-click on the empty canvas.
    const bool command_click = press_hit_ == 0 && e.mods.isCommandDown() && !drag_scroll_ &&
                               pending_lines_.empty() && !aborted_pending_;
    bool contextual_click = false;
    if (press_hit_ == 0 && contextual(e.mods)) {
        if (contextual_toggle_)
            contextual_toggle_ = false;
        else
            contextual_click = true;
    }
    if (openrect_width_ || openrect_height_) {
        openrect_width_ = openrect_height_ = openrect_device_ = false;
        callListeners([this](PatcherComponentListener &l) { l.sizeOpenRectEnd(this); });
    }
    // Saved before it is cleared, so the next release can tell whether both clicks of a pair fell
    // on the empty canvas.
    prev_press_hit_ = press_hit_;
    press_hit_ = 0;
    press_index_ = 0;
    drag_segment_index_ = 0;
    bounds_hold_ = false;
    line_just_added_ = false;
    drag_scroll_ = false;
    // Read before the pointer is cleared. The bounds were held while the segment moved, so they
    // are brought up to date once, after the hold is lifted.
    const bool segment_dragged = drag_segment_ != nullptr;
    drag_segment_ = nullptr;
    repaintDragRect();
    object_notify(view_, gensym("enddrag"), nullptr);
    if (segment_dragged)
        doUpdateBounds();
    end_press();
    if (!command_click) {
        if (contextual_click) {
            contextual_toggle_ = true;
        } else {
            // Moves are ignored during a press, so what lies under the pointer may have changed;
            // it is looked up again here without waiting for the next move.
            int segment = 0;
            PatchlineComponent *line = getPatchLineForMouseEvent(e, &segment);
            if (line && pending_lines_.empty()) {
                updateMouseNearParameters(5, line, segment);
                callListeners([this](PatcherComponentListener &l) { l.mouseUpOverLine(this); });
            } else {
                updateMouseNearParameters(0, nullptr, 0);
            }
        }
    }
    // A click, not the end of a band drawn with the right button.
    if (contextual_click && !was_band)
        showPatcherContextMenu(e);
}

void PatcherComponent::mouseMove(const juce::MouseEvent &event) {
    // Touch input that can't hover is left out, and so are moves during a press, where the pointer
    // state must stay that of the press.
    if (inside_mouse_down_ || !event.source.canHover())
        return;
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    last_position_ = e.getPosition();
    addMousePositionToHistory(e);
    inspector_button_.reset();
    // Pending lines follow the pointer with no button held, which is how a segmented cord is drawn
    // between clicks. Nothing else is looked up meanwhile.
    if (!pending_lines_.empty()) {
        updatePendingLinesEndpoint(e.getPosition());
        return;
    }
    int segment = 0;
    if (PatchlineComponent *line = getPatchLineForMouseEvent(e, &segment)) {
        const bool locked = getLocked();
        // The type tells a line under a locked canvas (6) from one under an unlocked canvas (5);
        // listeners hear of the unlocked case alone.
        updateMouseNearParameters(locked ? 6 : 5, line, segment);
        if (!locked)
            callListeners([this](PatcherComponentListener &l) { l.mouseMoveOverLine(this); });
        return;
    }
    updateMouseNearParameters(0, nullptr, 0);
    if (getLocked())
        return;
    bool w = false, h = false, device = false;
    // Called for the flags and not for the result: both together give the corner cursor, one gives
    // its edge, none gives the arrow.
    canSizeOpenRect(e, w, h, device);
    content_->setMouseCursor(qor::mouse_cursor(w && h ? JMOUSE_CURSOR_RESIZE_BOTTOMRIGHTCORNER
                                               : w    ? JMOUSE_CURSOR_RESIZE_RIGHTEDGE
                                               : h    ? JMOUSE_CURSOR_RESIZE_BOTTOMEDGE
                                                      : JMOUSE_CURSOR_ARROW));
}

// ---- patch lines ----

PatchlineComponent *PatcherComponent::getPatchLineForMouseEvent(const juce::MouseEvent &e,
                                                                int *segment) {
    // An active handle decides the answer whatever the pointer is over, and segment then keeps the
    // value the caller gave it.
    if (PatchlineHandleComponent *handle = getActivePatchlineHandleComponent())
        return handle->getLineComponent();
    if (!line_layer_->isVisible())
        return nullptr;
    auto test = [&](PatchlineComponent *c) {
        if (!c || !c->isVisible())
            return false;
        const juce::Point<int> p = c->getLocalPoint(this, e.getEventRelativeTo(this).getPosition());
        return c->hitTest(p.x, p.y, segment);
    };
    // Selected lines are tried first, so where lines cross or overlap the click goes to the one
    // already selected. They are met again in the second loop, which is harmless as they have
    // already failed the test.
    for (SelectableComponent *s : *line_selection_)
        if (auto *c = dynamic_cast<PatchlineComponent *>(s); test(c))
            return c;
    for (auto &c : line_components_)
        if (test(c.get()))
            return c.get();
    return nullptr;
}

void PatcherComponent::handleClickOnPatchline(const juce::MouseEvent &e, PatchlineComponent *line,
                                              int segment) {
    // A value other than 0 keeps this press from starting a rubber band or counting towards a
    // double click on the empty canvas.
    press_hit_ = 5;
    press_mods_ = e.mods;
    pressed_ = line;
    callListeners([this](PatcherComponentListener &l) { l.mouseDownOverLine(this); });
    object *l = line->getObject();
    // Command on a bend removes it. Segment numbers start one higher than the index the controller
    // is given, so segment 3 sends 2; segment 0 has no bend before it and falls through to
    // selection.
    if (e.mods.isCommandDown() && segment > 0) {
        atom a;
        atom_setobj(&a, l);
        jpatchercontroller_removesegment(controller_, &a, segment - 1);
        return;
    }
    if (e.mods.isShiftDown()) {
        if (!line_selection_->contains(line)) {
            line_selection_->addToSelection(line);
            line_just_added_ = true;
        }
        if (!(line_selection_->getNumSelected() > 0 && contextual(e.mods)))
            return;
    } else {
        // A plain click on a line that is already selected keeps the whole selection; on any other
        // line it replaces the selection of lines and boxes alike.
        if (!line_selection_->contains(line)) {
            deselectAll(LineSelection);
            deselectAll(BoxSelection);
            group_individual_ = nullptr;
            line_selection_->addToSelection(line);
        }
        if (!contextual(e.mods)) {
            // The first and last segments are tied to the boxes and can't be dragged. With 4
            // midpoints, segments 1, 2 and 3 move, while 0 and 4 don't.
            if (segment > 0 && segment < jpatchline_get_nummidpoints(l)) {
                drag_segment_ = line;
                drag_segment_index_ = segment;
                if (!transaction_open_) {
                    jpatchercontroller_begintransaction_localized(controller_,
                                                                  gensym("movesegment"));
                    transaction_open_ = true;
                }
                first_segment_step_ = true;
            }
            return;
        }
    }
    contextual_toggle_ = !contextual_toggle_;
}

void PatcherComponent::handleDragPatchline(const juce::MouseEvent &e) {
    PatchlineComponent *line = drag_segment_.getComponent();
    // The line may have been deleted while it was being dragged.
    if (!line)
        return;
    bounds_hold_ = true;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The step runs from the last position and not from the press, since the controller moves the
    // segment by a difference each time. Both ends are converted to canvas units before
    // subtracting.
    componentPositionToCanvas(this, last_position_.x, last_position_.y, x0, y0);
    componentPositionToCanvas(this, e.x, e.y, x1, y1);
    atom a;
    atom_setobj(&a, line->getObject());
    // The third argument is 1 on the first step of a drag and 0 on the rest;
    // handleClickOnPatchline sets the flag again for each new drag.
    jpatchercontroller_movesegment(controller_, &a, first_segment_step_ ? 1 : 0,
                                   drag_segment_index_, x1 - x0, y1 - y0);
    first_segment_step_ = false;
    last_position_ = e.getPosition();
    addMousePositionToHistory(e);
}

// ---- the open rectangle ----

bool PatcherComponent::canSizeOpenRect(const juce::MouseEvent &e, bool &width, bool &height,
                                       bool &device) {
    // Both directions are allowed unless the view's owner writes otherwise. An owner that forbids
    // the height switches the test to the device size, where just the width can be dragged.
    qlong allow_w = 1, allow_h = 1;
    width = height = device = false;
    if (auto *owner = static_cast<object *>(object_attr_getobj(view_, gensym("owner"))))
        object_method(owner, gensym("cansizeopenrect"), &allow_w, &allow_h);
    if (!allow_h)
        device = true;
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(patcher_, gensym("openrect"), 4, r);
    double w = r[2], h = r[3];
    if (device) {
        w = object_attr_getfloat(patcher_, gensym("devicewidth"));
        h = object_attr_getfloat(patcher_, gensym("deviceheight"));
    }
    double px = 0, py = 0;
    const juce::MouseEvent here = e.getEventRelativeTo(this);
    componentPositionToCanvas(this, here.x, here.y, px, py);
    // An edge is caught within 2 units, and no further than 2 past the other side. For 400 by 300,
    // the point (401, 200) catches the width alone and (401, 301) catches both. A size under 1 in
    // the other direction sets no limit.
    width = allow_w && w > 0 && std::fabs(px - w) <= 2 && (h < 1 || py < h + 2);
    height = allow_h && h != 0 && std::fabs(py - h) <= 2 && (w < 1 || px < w + 2);
    return width || height;
}

// ---- the rubber band ----

void PatcherComponent::selectWithin(bool boxes, bool lines, juce::Rectangle<int> *area,
                                    bool toggle) {
    // Passing a null area selects everything that is eligible; with an area, each item is tested
    // against it and against the snapshot taken when the band began.
    if (getLocked())
        return;
    const bool presentation = getPresentation();
    // Without toggle the answer is simply the hit. With it, a hit reverses the earlier state: an
    // item selected before the drag drops out when touched and stays in when missed.
    auto included = [&](juce::Component *c, bool hit) {
        const bool before = c->getProperties().getWithDefault(PROP_SELECTED_AT_DRAG_START, false);
        return (hit && !(toggle && before)) || (!hit && toggle && before);
    };
    if (boxes) {
        juce::Array<SelectableComponent *> list;
        const bool bglocked = jpatcher_get_bglocked(patcher_);
        for (auto &owned : box_components_) {
            BoxComponent *c = owned.get();
            object *box = c->getBox();
            const bool background = jbox_get_background(box) != 0;
            // Background boxes are left out when the background is locked or its layer is
            // invisible, foreground ones when theirs is.
            if (background ? (bglocked || !background_layer_->isVisible())
                           : !box_layer_->isVisible())
                continue;
            if (presentation && !jbox_get_presentation(box))
                continue;
            bool hit = true;
            if (area) {
                // Brought into this canvas's coordinates, as the band is, and trimmed by the
                // component's margin so that touching the margin doesn't select the box.
                const juce::Rectangle<int> b =
                    getLocalArea(c->getParentComponent(), c->getBounds())
                        .reduced(c->getMarginForScreen());
                hit = b.intersects(*area);
            }
            // handleBoxGroup gets the list as well; the box is added here just when that call
            // returns false, and never twice.
            if (!area || included(c, hit))
                if (!handleBoxGroup(c, &list))
                    list.addIfNotAlreadyThere(c);
        }
        box_selection_->setSelectedComponents(list);
    }
    if (lines && !presentation && line_layer_->isVisible()) {
        juce::Array<SelectableComponent *> list;
        for (auto &owned : line_components_) {
            PatchlineComponent *c = owned.get();
            int segment = 0;
            bool hit = true;
            // Here the band is converted to the line's coordinates, the reverse of the box test,
            // because the line does its own intersection.
            if (area)
                hit = c->intersects(c->getLocalArea(this, *area), &segment);
            if (!area || included(c, hit))
                list.add(c);
        }
        line_selection_->setSelectedComponents(list);
    }
}

void PatcherComponent::repaintDragRect() {
    if (rubber_band_rect_.isEmpty())
        return;
    // One pixel wider on each side, so the edge of the band is covered when the conversion rounds.
    const juce::Rectangle<int> r = content_->getLocalArea(this, rubber_band_rect_);
    content_->repaint(r.getX() - 1, r.getY() - 1, r.getWidth() + 2, r.getHeight() + 2);
}

// ---- scrolling ----

void PatcherComponent::handleDragScroll(const juce::MouseEvent &e) {
    if (!viewport_->getViewedComponent())
        return;
    // The distance from the press less what was already scrolled. Pressed at x 100, a drag to 110
    // scrolls 10 and a further one to 115 scrolls 5. The view moves against the pointer, so the
    // content follows the hand.
    const int sx = (e.x - int(press_position_.x)) - scroll_acc_x_;
    const int sy = (e.y - int(press_position_.y)) - scroll_acc_y_;
    scroll_acc_x_ += sx;
    scroll_acc_y_ += sy;
    viewport_->setViewPosition(viewport_->getViewPositionX() - sx,
                               viewport_->getViewPositionY() - sy);
}

void PatcherComponent::handleDragAutoScroll(const juce::MouseEvent &e) {
    juce::Component *viewed = viewport_->getViewedComponent();
    if (!viewed)
        return;
    const juce::MouseEvent v = e.getEventRelativeTo(viewport_.get());
    const int vw = viewport_->getMaximumVisibleWidth(), vh = viewport_->getMaximumVisibleHeight();
    if (v.x > 0 && v.x < vw && v.y > 0 && v.y < vh)
        return;
    // Asks for drag events every 50 milliseconds, so scrolling goes on while the pointer rests
    // outside the view.
    beginDragAutoRepeat(50);
    // Speed grows with distance: 25 pixels past the edge scrolls 5, and from 505 on it stays at
    // 100. Under 5 pixels the whole-number division gives 0. Distances to the left or above are
    // negative and scroll back.
    auto step = [](int over) { return over < 505 ? over / 5 : 100; };
    const int ox = v.x > vw ? v.x - vw : v.x < 0 ? v.x : 0;
    const int oy = v.y > vh ? v.y - vh : v.y < 0 ? v.y : 0;
    // Kept within the content: 1000 wide in a view of 400 allows 0 to 600. The inner maximum
    // covers content smaller than the view, where the upper limit would otherwise be negative.
    const int x = juce::jlimit(0, std::max(0, viewed->getWidth() - vw),
                               viewport_->getViewPositionX() + step(ox));
    const int y = juce::jlimit(0, std::max(0, viewed->getHeight() - vh),
                               viewport_->getViewPositionY() + step(oy));
    viewport_->setViewPosition(x, y);
}

// A double click on the empty canvas types a new object there.
void PatcherComponent::showObjectPalette(const juce::MouseEvent &e) {
    double cx = 0, cy = 0;
    componentPositionToCanvas(this, e.x, e.y, cx, cy);
    // Snapping works on canvas coordinates, so it has to follow the conversion; the point is
    // changed in place.
    if (object_attr_getlong(view_, gensym("gridsnap")))
        jpatcher_snappointtogrid(patcher_, &cx, &cy);
    patcherview_newobjectbox(view_, cx, cy);
}

// ---- a canvas inside a box ----

void PatcherComponent::mouseEnter(const juce::MouseEvent &e) {
    if (inside_mouse_down_ || !e.source.canHover())
        return;
    // A canvas that isn't inside a box finds no parent box and has nothing to tell. Otherwise the
    // listeners of the outer canvas hear that the pointer entered the box, as this canvas covers
    // it and gets the event instead.
    auto *box = findParentComponentOfClass<BoxComponent>();
    PatcherComponent *outer = box ? box->getCanvas() : nullptr;
    if (!outer)
        return;
    box_tell_listeners(outer, box->getBox(), "boxmouseenter");
    if (outer->getLocked())
        box->showAnnotation();
}

void PatcherComponent::mouseExit(const juce::MouseEvent &e) {
    if (!inside_mouse_down_ && e.source.canHover()) {
        auto *box = findParentComponentOfClass<BoxComponent>();
        if (PatcherComponent *outer = box ? box->getCanvas() : nullptr) {
            box_tell_listeners(outer, box->getBox(), "boxmouseleave");
            // Cleared whatever the outer lock state, so an annotation shown while locked doesn't
            // remain if the canvas was unlocked in between.
            box->clearAnnotation();
        }
    }
    // Runs even during a press or for a source that can't hover, unlike the notices above.
    updateMouseNearParameters(0, nullptr, 0);
}
