/*
** patcherview/canvas/patcher_component_boxpointer.cpp
** The canvas's decision on every pointer event over a box: the box's
** own (true, the box passes it to its object as in a locked view) or an
** editing gesture (false): selecting, moving, sizing, duplicating and
** connecting from an inlet or outlet.
*/
#include "patcherview/canvas/patcher_component.h"
#include "graphics/input/mouse_cursor.h"

#include "patcherview/components/box_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/selected_component_set.h"
#include "patcherview/overlays/inspector_button_component.h"
#include "patcherview/boxviews/post_circular_menu.h"
#include "patcherview/view/patcherview_object.h"

#include "graphics/input/modifier_keys.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/msgdebug.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

patcherview *view_record(object *v) { return reinterpret_cast<patcherview *>(v); }

// Control counts on every platform, not just where isPopupMenu() includes it. A contextual press
// on hit 2 starts no cord, and a contextual release on a box's body opens the context menu.
bool contextual(const juce::ModifierKeys &m) {
    return m.isCtrlDown() || m.isPopupMenu() || m.isRightButtonDown();
}

// Hits 1 and 7 select, drag and open the menu alike. They differ in mouseDown, where 7 does not
// reach the object through use_box_ or auto-lock, only through a locked view, Command or
// wantsInteraction.
bool body(int hit) { return hit == 1 || hit == 7; }

} // namespace

// Answers true when the box's object should have the event. Listeners hear of the entry only in
// editing and outside a press, so a drag that crosses other boxes does not report them.
bool PatcherComponent::mouseEnter(const juce::MouseEvent &, juce::Component *component) {
    auto *box = dynamic_cast<BoxComponent *>(component);
    if (getLocked() || (box && getAutoLockUnselected(box) && !box->isSelected()))
        return true;
    if (!inside_mouse_down_)
        callListeners([this](PatcherComponentListener &l) { l.mouseEnterBox(this); });
    return false;
}

// Works in this component's coordinates, since the event arrives relative to the box. Pending
// lines are looked at before the lock, so a cord that has been started goes on following the mouse
// whatever the lock says.
bool PatcherComponent::mouseMove(const juce::MouseEvent &event, juce::Component *component) {
    if (inside_mouse_down_)
        return getLocked();
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    if (!pending_lines_.empty()) {
        updatePendingLinesEndpoint(e.getPosition());
        return false;
    }
    if (getLocked())
        return true;
    auto *box = dynamic_cast<BoxComponent *>(component);
    if (!box)
        return false;
    int segment = 0;
    PatchlineComponent *line = getPatchLineForMouseEvent(e, &segment);
    double cx = 0, cy = 0;
    componentPositionToCanvas(this, e.x, e.y, cx, cy);
    qlong hit = 0, index = 0;
    jbox_hittest(box->getBox(), view_, qor_modifiers_from_juce_modifier_keys(e.mods, 0), &hit,
                 &index, cx, cy);
    juce::Component *near = hit ? box : nullptr;
    // A patch line lying over the box wins, except on hits 2 and 3, where a connection can start.
    // With hit 1 and a line under the mouse, hit becomes 5, near the line and index its segment.
    // The inspector button is then left as it is.
    if (line && hit != 2 && hit != 3) {
        hit = 5;
        near = line;
        index = segment;
    } else {
        updateInspectorButton(e, box, int(hit));
    }
    bool answer = false;
    // Tested after the line had its say: a hit turned into 5 is no longer body, so the object gets
    // no move there. Otherwise the box takes the move only if its object has a mousemove method.
    if (getAutoLockUnselected(nullptr) && body(int(hit)))
        if (object *o = jbox_get_object(box->getBox()))
            answer = zgetfn(o, gensym("mousemove")) != nullptr;
    updateMouseNearParameters(int(hit), near, long(index));
    return answer;
}

// Shows, keeps or removes the one inspector button. It is offered only outside presentation, over
// a box's body, without Shift, Option or Command, with at most one item selected and the mouse
// over the button's spot.
void PatcherComponent::updateInspectorButton(const juce::MouseEvent &e, BoxComponent *box,
                                             int hit) {
    object *b = box->getBox();
    bool offered = !getPresentation() && body(hit) &&
                   !(e.mods.isShiftDown() || e.mods.isAltDown() || e.mods.isCommandDown()) &&
                   getBoxSelection()->getNumSelected() <= 1 &&
                   PostCircularMenu::isPointOverButton(box, e);
    // A box that is its own object shows the button only when it stands
    // for something that can be dragged.
    if (offered && jbox_get_object(b) == b)
        offered = object_method(b, gensym("dragtarget")) != nullptr;
    if (offered && object_classname(b) == gensym("newobj") && getCurrentEditBox() == box)
        offered = false;
    if (!offered) {
        inspector_button_.reset();
        return;
    }
    // A button already up for this box stays, so that moving within its area does not rebuild the
    // component on every event.
    if (InspectorButtonComponent *shown = getInspectorButton())
        if (shown->getBoxComponent() == box)
            return;
    inspector_button_.reset();
    auto button = std::make_unique<InspectorButtonComponent>(box);
    getToolsLayer()->addAndMakeVisible(button.get());
    button->setBounds(button->getComponentBounds());
    // The tools layer does not own its children; inspector_button_ does. Resetting it deletes the
    // button, and the component's destructor takes it off the layer.
    inspector_button_ = std::move(button);
}

// First decides whether the press belongs to the box's object, and if so marks the view so that
// mouseDrag and mouseUp answer the same. Otherwise it keeps hit and index for those two, then
// sorts the press: a pending cord, a line, a new cord, or the box's selection.
bool PatcherComponent::mouseDown(const juce::MouseEvent &event, juce::Component *component, int hit,
                                 long index, bool editOnRelease, bool wantsInteraction) {
    auto *box = dynamic_cast<BoxComponent *>(component);
    // Ending an edit below can delete the pressed component, so it is watched here and checked
    // before box is used again.
    juce::Component::SafePointer<juce::Component> alive(component);
    if (inside_mouse_down_)
        return getLocked() || (box && getAutoLockUnselected(box));
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    beginMouseDown(e, component);
    press_locked_ = getLocked();
    object_notify(view_, gensym("startdrag"), nullptr);
    contextual_toggle_ = false;
    object *b = box ? box->getBox() : nullptr;
    // Hit 4 is kept for sizing, and while a cord is pending the click belongs to the cord, not to
    // the object under it.
    const bool may = b && !jbox_get_ignoreclick(b) && hit != 4 && pending_lines_.empty();
    const bool shift_or_option = e.mods.isShiftDown() || e.mods.isAltDown();
    // Three ways to the object: a locked view; Command or wantsInteraction; or the box in use or
    // auto-locked. For the last, an unselected box with hit 1 and no Shift or Option interacts,
    // while the same box selected is edited, unless operateselected is set.
    const bool interacts =
        press_locked_ || (may && (e.mods.isCommandDown() || wantsInteraction)) ||
        (may && hit != 2 && hit != 3 && hit != 7 &&
         (box == use_box_ ||
          (getAutoLockUnselected(box) && hit == 1 && !shift_or_option &&
           (object_attr_getlong(view_, gensym("operateselected")) || !box->isSelected()))));
    if (interacts)
        view_record(view_)->v_unlockedinteraction = 1;
    // The edit in progress may be in another canvas of the same top-level patcher. It ends even
    // when the press goes to the object, but hit 4 leaves it open, so that a box can be sized
    // while it is edited.
    PatcherComponent *top = getTopLevelPatcherComponent();
    if (PatcherComponent *editing = top->editing_canvas_.getComponent())
        if (editing->getCurrentEditBox() && hit != 4)
            editing->getCurrentEditBox()->endEdit();
    if (!alive)
        return false;
    if (interacts)
        return true;
    press_hit_ = hit;
    press_index_ = index;
    inspector_button_.reset();
    if (hit == 4)
        sizing_mode_ = int(index);
    edit_on_release_ = false;
    if (pending_lines_.empty()) {
        // With the lines hidden nothing can be connected, so inlets and outlets act as plain body.
        // press_hit_ has to change too, because mouseDrag and mouseUp read it rather than hit.
        if (!line_layer_->isVisible() && (hit == 2 || hit == 3))
            hit = press_hit_ = 1;
        int segment = 0;
        PatchlineComponent *line = nullptr;
        if (hit != 2 && hit != 3 && hit != 4 && (line = getPatchLineForMouseEvent(e, &segment))) {
            handleClickOnPatchline(e, line, segment);
        } else {
            if (BoxComponent *edited = edit_box_) {
                if (edited != box) {
                    endEditBox();
                } else if (hit != 4 && hit != 3) {
                    // Go on with the component that endEditBox returns, and fetch its box again;
                    // it may be null, which the next test catches.
                    box = endEditBox();
                    b = box ? box->getBox() : nullptr;
                }
            }
            if (!alive || !box) {
                last_position_ = e.getPosition();
                clearMouseHistory();
                addMousePositionToHistory(e);
                return false;
            }
            updateMouseNearParameters(hit, box, index);
            press_mods_ = e.mods;
            boxes_duplicated_ = false;
            if (hit == 3 || (hit == 2 && !contextual(e.mods))) {
                deselectAll(BoxSelection);
                deselectAll(LineSelection);
                group_individual_ = nullptr;
                // Shift turns the preference round for this cord only: with segpatchcords on, a
                // press with Shift gives an unsegmented cord.
                bool seg = preferences_getlong("segpatchcords") != 0;
                segmented_cord_ = e.mods.isShiftDown() ? !seg : seg;
                startConnecting(b, index, hit == 3);
            } else if (hit != 0) {
                callListeners([this](PatcherComponentListener &l) { l.mouseDownOverBox(this); });
                if (body(hit)) {
                    if (e.mods.isShiftDown() && !e.mods.isAltDown()) {
                        // A box already selected is left alone here, as this may be the start of a
                        // drag; mouseUp deselects it if it was only a click. added_by_shift_ stops
                        // mouseUp from undoing a selection this same press made.
                        if (!box->isSelected()) {
                            juce::Array<SelectableComponent *> copy;
                            for (SelectableComponent *s : *box_selection_)
                                copy.add(s);
                            if (!handleBoxGroup(box, &copy))
                                copy.addIfNotAlreadyThere(box);
                            box_selection_->setSelectedComponents(copy);
                            added_by_shift_ = true;
                        }
                    } else {
                        // Read before the selection changes, as edit_on_release_ depends on it.
                        // Pressing a selected box keeps the others selected, so they can be
                        // dragged together; from the third click on, the box is selected alone.
                        const bool was_selected = box->isSelected();
                        if ((!was_selected || e.getNumberOfClicks() >= 3) &&
                            !handleBoxGroup(box, nullptr)) {
                            deselectAll(BoxSelection);
                            deselectAll(LineSelection);
                            group_individual_ = nullptr;
                            box_selection_->addToSelection(box);
                        }
                        // Only a wish, which mouseUp grants if nothing was moved, sized or
                        // duplicated. With selecttextonclick_patching off, the first click on a
                        // box selects it and the next one edits it. A grouped box must have been
                        // singled out by a double click first.
                        edit_on_release_ =
                            box->canEdit() &&
                            (was_selected || preferences_getlong("selecttextonclick_patching")) &&
                            editOnRelease && !e.mods.isAnyModifierKeyDown() &&
                            (!isBoxGrouped(b) || group_individual_) &&
                            (e.getNumberOfClicks() == 1 || !getAutoLockUnselected(nullptr) ||
                             !box->boxWantsDoubleClick());
                    }
                }
            }
        }
    } else {
        // A press while a cord follows the mouse: Command or the box in use drops it, a box's
        // inlet or outlet finishes it, and elsewhere a segmented cord gets a new corner while a
        // plain one is dropped.
        if (e.mods.isCommandDown() || box == use_box_) {
            abandonPendingLine(true);
        } else {
            updatePendingLinesEndpoint(e.getPosition());
            if ((mouse_near_type_ == 2 || mouse_near_type_ == 3) &&
                dynamic_cast<BoxComponent *>(mouse_near_.getComponent()))
                finishPendingLine(e);
            else if (segmented_cord_)
                insertPendingLineEndpoint(pending_lines_.front(), e.getPosition());
            else
                abandonPendingLine(false);
        }
    }
    last_position_ = e.getPosition();
    clearMouseHistory();
    addMousePositionToHistory(e);
    return false;
}

// Carries on what mouseDown chose, by press_hit_ and the modifiers of the press, so pressing
// Option halfway through a drag duplicates nothing.
bool PatcherComponent::mouseDrag(const juce::MouseEvent &event, juce::Component *) {
    if (isCurrentlyBlockedByAnotherModalComponent())
        return false;
    if (!insideMouseDownForEvent(event))
        return getLocked() ||
               getAutoLockUnselected(dynamic_cast<BoxComponent *>(pressed_.getComponent()));
    if (view_record(view_)->v_unlockedinteraction)
        return true;
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    // Comes before the position test, so it is reached even by drag events that report no
    // movement.
    handleDragAutoScroll(e);
    if (e.getPosition() == last_position_)
        return false;
    double px = 0, py = 0, sx = 0, sy = 0;
    componentPositionToCanvas(this, e.x, e.y, px, py);
    componentPositionToCanvas(this, int(press_position_.x), int(press_position_.y), sx, sy);
    // The whole distance from the press, not the step since the last event, in canvas units: at
    // zoom 2, 40 pixels make 20. moveBoxes and sizeBoxes are given this total each time.
    const double dx = px - sx, dy = py - sy;
    if (!pending_lines_.empty()) {
        updatePendingLinesEndpoint(e.getPosition());
    } else if (drag_segment_) {
        handleDragPatchline(e);
    } else if (body(press_hit_)) {
        // Option duplicates once per press, which boxes_duplicated_ ensures. The transaction stays
        // open so that the move that follows belongs to it; mouseUp closes it. The controller's
        // offset is off only for the duplication, and its previous setting is put back.
        if (press_mods_.isAltDown() && !boxes_duplicated_) {
            boxes_duplicated_ = true;
            if (!transaction_open_) {
                jpatchercontroller_begintransaction_command(controller_, gensym("dup"));
                transaction_open_ = true;
            }
            const qlong previous = jpatchercontroller_disableoffset(controller_, 1);
            setDuplicationSpan(0, 0, 0, 0);
            long count = 0;
            atom *boxes = nullptr;
            getSelectedBoxes(&count, &boxes, 0, 0);
            if (count > 0 && boxes) {
                jpatchercontroller_setpatcherview(controller_, view_);
                jpatchercontroller_duplicateboxes(controller_, count, boxes);
                jpatchercontroller_setpatcherview(controller_, nullptr);
            }
            if (boxes)
                sysmem_freeptr(boxes);
            // Shift with a single selected box takes it out of its connections before the move.
            // The open transaction keeps later drag events from extracting it again.
            jpatchercontroller_disableoffset(controller_, previous);
        } else if (!press_mods_.isAltDown() && press_mods_.isShiftDown() && !transaction_open_ &&
                   box_selection_->getNumSelected() == 1) {
            auto *only = dynamic_cast<BoxComponent *>(box_selection_->getSelectedItem(0));
            if (only && canBoxBeExtracted(patcher_, only->getBox())) {
                jpatchercontroller_begintransaction_localized(controller_, gensym("extract box"));
                transaction_open_ = true;
                extractBox(patcher_, only->getBox());
            }
        }
        // Begins after any duplication or extraction, so that the move starts from the selection
        // as they left it.
        if (!moving_boxes_)
            beginMoveSelectedBoxes(true);
        moveBoxes(dx, dy);
        handleDragBoxOverLineHitTest(e);
    } else if (press_hit_ == 4) {
        if (!sizing_boxes_) {
            // A box being edited is sized alone; otherwise the whole selection is. For hit 4,
            // press_index_ holds the sizing mode.
            if (edit_box_) {
                atom a;
                atom_setobj(&a, edit_box_->getBox());
                beginSizeBoxes(1, &a, true, SizingMode(press_index_));
            } else {
                beginSizeSelectedBoxes(true, SizingMode(press_index_));
            }
        }
        sizeBoxes(dx, dy);
    }
    last_position_ = e.getPosition();
    addMousePositionToHistory(e);
    return false;
}

// Settles the press in order: an interaction just ends; otherwise a click or a cord takes effect,
// the gesture's state is reset, the press is closed, and only then the context menu opens.
bool PatcherComponent::mouseUp(const juce::MouseEvent &event, juce::Component *component) {
    if (!insideMouseDownForEvent(event))
        return getLocked();
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    // Matches the startdrag of mouseDown. Both ways out need it: while inside_mouse_down_ stays
    // set, mouseDown turns new presses away.
    auto end = [this] {
        object_notify(view_, gensym("enddrag"), nullptr);
        pressed_ = nullptr;
        inside_mouse_down_ = false;
        press_source_ = -1;
    };
    if (view_record(view_)->v_unlockedinteraction) {
        view_record(view_)->v_unlockedinteraction = 0;
        end();
        return true;
    }
    auto *box = dynamic_cast<BoxComponent *>(pressed_.getComponent());
    if (pending_lines_.empty() && drag_line_active_) {
        handleDragBoxOverLineMouseUp();
    } else if (pending_lines_.empty()) {
        // A click rather than a gesture: released on the pressed box, with no move, size or
        // duplication begun. Shift deselects, Option opens help, and a plain click starts the
        // edit.
        if (box && box == component && body(press_hit_) && !moving_boxes_ && !sizing_boxes_ &&
            !getLocked() && !boxes_duplicated_) {
            if (e.mods.isShiftDown()) {
                if (!added_by_shift_)
                    box_selection_->deselect(box);
            } else if (e.mods.isAltDown()) {
                box->help(true);
            } else if (!contextual(e.mods) && edit_on_release_ && !g_msg_debug_intraceloop) {
                beginEditBox(box->getBox(), nullptr);
            }
        }
    } else if (!e.mouseWasClicked() && !segmented_cord_ && !continued_connection_) {
        finishPendingLine(e);
    }
    bool skip_reset = false, set_toggle = false;
    if (body(press_hit_) && contextual(e.mods) && !e.mods.isAltDown() && pending_lines_.empty()) {
        if (contextual_toggle_) {
            contextual_toggle_ = false;
            skip_reset = true;
        } else {
            set_toggle = true;
        }
    }
    if (!skip_reset) {
        prev_press_hit_ = press_hit_;
        press_hit_ = 0;
        press_index_ = 0;
        rubber_band_ = false;
        edit_on_release_ = false;
        drag_segment_index_ = 0;
        added_by_shift_ = false;
        const bool segment_dragged = drag_segment_ != nullptr;
        drag_segment_ = nullptr;
        // Sizes and moves end before the transaction closes, so that their final changes still
        // fall inside it. It stays open while a cord is pending.
        if (sizing_boxes_)
            endSizeBoxes();
        sizing_mode_ = SIZING_NONE;
        if (moving_boxes_)
            endMoveBoxes();
        boxes_duplicated_ = false;
        // Must be cleared before doUpdateBounds below, which returns at once while the hold is
        // set.
        bounds_hold_ = false;
        if (transaction_open_ && pending_lines_.empty()) {
            jpatchercontroller_endtransaction(controller_);
            transaction_open_ = false;
        }
        if (pending_lines_.empty())
            callListeners([this](PatcherComponentListener &l) { l.mouseUpOverBox(this); });
        if (segment_dragged)
            doUpdateBounds();
        if (set_toggle)
            contextual_toggle_ = true;
    }
    end();
    // Last, so that the menu never opens inside an unfinished press. box was read earlier because
    // end() clears pressed_.
    if (set_toggle)
        showBoxContextMenu(e, box);
    return false;
}

bool PatcherComponent::mouseDoubleClick(const juce::MouseEvent &e, juce::Component *component) {
    // Double clicks from touch or pen reach the box only in a locked view.
    if (e.source.getType() != juce::MouseInputSource::InputSourceType::mouse)
        return getLocked();
    auto *box = dynamic_cast<BoxComponent *>(component);
    if (!getLocked() && !e.mods.isCommandDown() && box) {
        // Singles one box out of its group: it alone is selected, and group_individual_ then lets
        // a click edit it. Double-clicking an ungrouped box without Command ends that state.
        if (isBoxGrouped(box->getBox())) {
            deselectAll(BoxSelection);
            group_individual_ = box;
            box_selection_->addToSelection(box);
            return false;
        }
        group_individual_ = nullptr;
    }
    if (getLocked() || (getAutoLockUnselected(nullptr) && box && box->boxWantsDoubleClick()))
        return true;
    if (e.mods.isCommandDown())
        return true;
    return box && box == use_box_;
}

// Unlocked, the object never gets the wheel, not even when auto-locked or in use.
bool PatcherComponent::mouseWheelMoveOverBox(const juce::MouseEvent &,
                                             const juce::MouseWheelDetails &,
                                             juce::Component *) {
    return getLocked();
}

// During a press the near state is kept, since mouseDown and the cord gestures rely on it. Unlike
// mouseEnter, an auto-locked box gets the exit even when selected.
bool PatcherComponent::mouseExit(const juce::MouseEvent &e, juce::Component *component) {
    if (inside_mouse_down_)
        return getLocked();
    // Clearing the state sends the exit report of an inlet or outlet area.
    if (e.source.canHover())
        updateMouseNearParameters(0, nullptr, 0);
    auto *box = dynamic_cast<BoxComponent *>(component);
    if (view_record(view_)->v_unlockedinteraction || (box && getAutoLockUnselected(box)) ||
        getLocked())
        return true;
    if (box)
        box->setMouseCursor(qor::mouse_cursor(JMOUSE_CURSOR_ARROW));
    return false;
}
