/*
** patcherview/components/box_component_input.cpp
** A box component's pointer input: every event offered to the canvas
** first, the rest passed to the box's object with box-relative canvas
** points; the user gesture its presses open; the annotation shown while
** the pointer rests on it.
*/
#include "patcherview/components/box_component.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/canvas_clue.h"

#include "graphics/input/modifier_keys.h"
#include "patcherview/text/textfield_component.h"

#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/jbox.h"
#include "qor/multitouch.h"
#include "qor/textfield.h"
#include "qor/object.h"
#include "qor/class.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <algorithm>
#include <string>
#include <utility>

// Takes a box component's input from JUCE and turns it into messages to the box's object. Pointer
// handlers let the canvas decide whether the box gets an event; sendMouseMessage then looks up the
// object's method by selector and calls it with a box-relative point. pressed_sources_ remembers
// which pointers the box holds pressed and so governs drags, releases and the user gesture.
// interacting_child_ is set while a contained control takes a press in an unlocked view. Called
// methods may delete the component, so handlers check a SafePointer before touching members again.
// Keys, focus and tooltips follow the same pattern of asking the canvas first.
void BoxComponent::showAnnotation() {
    // Set before the early return, so the flag means that the pointer is over the box, not that
    // any text was written.
    annotation_shown_ = true;
    const char *annotation = jbox_get_annotation(box_);
    if (!annotation || !*annotation)
        return;
    // The object may name its annotation; else the box describes itself.
    symbol *title = nullptr;
    if (object *o = jbox_get_object(box_))
        title = object_attr_getsym(o, gensym("annotation_name"));
    if (!title || !*title->name)
        title = object_attr_getsym(box_, gensym("description"));
    canvas_clue_write(title ? title->name : "", annotation);
}

void BoxComponent::clearAnnotation() {
    annotation_shown_ = false;
    canvas_clue_clear();
}

// ---- pointer input ----

namespace {

using mouse_fn = qlong (*)(object *, object *, qpt, qlong);
using wheel_fn = qlong (*)(object *, object *, qpt, qlong, double, double);
using direct_wheel_fn = qlong (*)(object *, object *, const juce::MouseEvent *,
                                  const juce::MouseWheelDetails *);
using multitouch_fn = qlong (*)(object *, object *, t_multitouch_event *);
using delay_fn = qlong (*)(object *, int *);

// The type is part of the identity because a mouse and a finger can both have index 0.
std::pair<int, int> source_of(const juce::MouseEvent &e) {
    return {int(e.source.getType()), e.source.getIndex()};
}

// The object's method for the selector; null when it has none, so a
// missing method costs nothing and answers 0.
template <typename Fn> Fn direct_method(object *o, symbol *selector, object **receiver) {
    if (!o)
        return nullptr;
    method m = object_method_direct_getmethod(o, selector);
    // nullfn stands for a missing method as well. The receiver is written on success alone, so
    // callers must test the returned function before using it.
    if (!m || m == reinterpret_cast<method>(nullfn))
        return nullptr;
    *receiver = static_cast<object *>(object_method_direct_getobject(o, selector));
    // Nothing checks the signature: Fn has to match the way the class declared the method, or the
    // call passes wrong arguments.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(m));
}

// The same for the box's object.
template <typename Fn> Fn method_of(object *box, symbol *selector, object **receiver) {
    return direct_method<Fn>(box ? jbox_get_object(box) : nullptr, selector, receiver);
}

// The mouse_fn type does not matter here, since the pointer is compared with null and never
// called.
bool has_method(object *box, const char *selector) {
    object *receiver = nullptr;
    return method_of<mouse_fn>(box, gensym(selector), &receiver) != nullptr;
}

// The "mt_" form of the six messages a multitouch class takes so.
symbol *multitouch_selector(symbol *selector) {
    static const char *const plain[] = {"mouseenter", "mousemove", "mousedown",
                                        "mousedrag",  "mouseup",   "mouseleave"};
    // "mousedown" becomes "mt_mousedown", while a selector outside the list, such as
    // "mousedoubleclick", gives null and keeps its ordinary form.
    for (const char *name : plain)
        if (selector == gensym(name))
            return gensym((std::string("mt_") + name).c_str());
    return nullptr;
}

int32_t source_kind(const juce::MouseInputSource &source) {
    if (source.isMouse())
        return MULTITOUCH_SOURCE_MOUSE;
    if (source.isTouch())
        return MULTITOUCH_SOURCE_TOUCH;
    return MULTITOUCH_SOURCE_PEN;
}

} // namespace

void BoxComponent::getMouseCoordinatesAndModifiers(const juce::MouseEvent &e, qpt *pt,
                                                   qlong *modifiers) {
    double cx = 0, cy = 0;
    // The event must be relative to this component, as its x and y are converted from there.
    if (PatcherComponent *canvas = getCanvas())
        canvas->componentPositionToCanvas(this, e.x, e.y, cx, cy);
    qrect r = {0, 0, 0, 0};
    jbox_get_rect_for_view(box_, getView(), &r);
    // Canvas point 130, 50 over a box at 100, 40 becomes 30, 10. Either output may be null when
    // the caller does not need it.
    if (pt)
        *pt = {cx - r.x, cy - r.y};
    if (modifiers)
        *modifiers = qor_modifiers_from_juce_modifier_keys(e.mods, 0);
}

// Goes by the pointer, not by the event, so it holds from beginMouseDown until endMouseDown for
// that pointer.
bool BoxComponent::boxWasSentMouseDownForEvent(const juce::MouseEvent &e) const {
    return std::find(pressed_sources_.begin(), pressed_sources_.end(), source_of(e)) !=
           pressed_sources_.end();
}

void BoxComponent::beginMouseDown(const juce::MouseEvent &e) {
    // A pointer is listed once, so that one endMouseDown is enough to remove it.
    if (boxWasSentMouseDownForEvent(e))
        return;
    // The first press on the box opens one user gesture for all fingers.
    if (pressed_sources_.empty() && !usergesture_isopen(1)) {
        usergesture_begin(1);
        gesture_opened_ = true;
    }
    pressed_sources_.push_back(source_of(e));
}

void BoxComponent::endMouseDown(const juce::MouseEvent &e) {
    auto it = std::find(pressed_sources_.begin(), pressed_sources_.end(), source_of(e));
    if (it != pressed_sources_.end())
        pressed_sources_.erase(it);
    // With two fingers down, lifting the first leaves one entry and the gesture open; lifting the
    // second empties the list and ends it.
    if (pressed_sources_.empty() && gesture_opened_) {
        usergesture_end();
        gesture_opened_ = false;
    }
}

qlong BoxComponent::sendMouseMessage(const juce::MouseEvent &e, symbol *selector) {
    object *o = jbox_get_object(box_);
    const bool multitouch = o && class_is_multitouch(object_class(o));
    // Read before beginMouseDown below adds the pointer, or a fresh press would look like one sent
    // earlier.
    const bool sent_before = boxWasSentMouseDownForEvent(e);
    // A box that knows one pointer only hears the one that pressed.
    if (!multitouch) {
        // While one pointer is held, messages from another are dropped, hovering included.
        if (!pressed_sources_.empty() && !sent_before)
            return 0;
        // A drag or release is of no use to an object that never got the press, for instance
        // because the canvas kept it.
        if ((selector == gensym("mousedrag") || selector == gensym("mouseup")) && !sent_before)
            return 0;
    }
    // The press is recorded and the gesture opened before the object hears of it, so whatever its
    // method does falls inside the gesture. This happens even if the object has no such method.
    if (selector == gensym("mousedown"))
        beginMouseDown(e);
    // The object's answer is dropped on this path: a multitouch class gives 0 here for the six
    // pointer messages. Questions such as "wantsunlockedinteraction" have no "mt_" form and still
    // return their answer below.
    if (multitouch && multitouch_selector(selector)) {
        sendMultitouchMouseMessage(e, selector);
        return 0;
    }
    qpt pt;
    qlong modifiers = 0;
    getMouseCoordinatesAndModifiers(e, &pt, &modifiers);
    // Done ahead of the call because the method may free the box, after which no member may be
    // touched. The gesture is therefore closed by the time a single-pointer object gets its
    // release.
    if (selector == gensym("mouseup"))
        endMouseDown(e);
    object *receiver = nullptr;
    // A double click is the box's to answer: an object box hands it on to
    // its object as "dblclick", which an object without "mousedoubleclick"
    // never heard when the held object was asked.
    object *to = selector == gensym("mousedoubleclick") ? box_ : jbox_get_object(box_);
    auto fn = direct_method<mouse_fn>(to, selector, &receiver);
    return fn ? fn(receiver, getView(), pt, modifiers) : 0;
}

qlong BoxComponent::sendMultitouchMouseMessage(const juce::MouseEvent &e, symbol *selector) {
    symbol *mt = multitouch_selector(selector);
    if (!mt)
        return 0;
    qpt pt;
    qlong modifiers = 0;
    getMouseCoordinatesAndModifiers(e, &pt, &modifiers);
    // The record lives on the stack, so the object must copy what it wants to keep beyond the
    // call.
    t_multitouch_event record{};
    record.source_kind = source_kind(e.source);
    record.source_index = e.source.getIndex();
    record.x = pt.x;
    record.y = pt.y;
    record.modifiers = int32_t(modifiers);
    record.pressure = e.pressure;
    record.orientation = e.orientation;
    record.rotation = e.rotation;
    record.tilt_x = e.tiltX;
    record.tilt_y = e.tiltY;
    juce::Component::SafePointer<BoxComponent> alive(this);
    object *receiver = nullptr;
    qlong answer = 0;
    if (auto fn = method_of<multitouch_fn>(box_, mt, &receiver))
        answer = fn(receiver, getView(), &record);
    // The box may have freed itself while handling the release.
    if (alive && selector == gensym("mouseup"))
        endMouseDown(e);
    return answer;
}

qlong BoxComponent::sendMouseWheelMessage(const juce::MouseEvent &e, double dx, double dy) {
    object *receiver = nullptr;
    auto fn = method_of<wheel_fn>(box_, gensym("mousewheel"), &receiver);
    if (!fn)
        return 0;
    qpt pt;
    qlong modifiers = 0;
    getMouseCoordinatesAndModifiers(e, &pt, &modifiers);
    return fn(receiver, getView(), pt, modifiers, dx, dy);
}

void BoxComponent::mouseEnter(const juce::MouseEvent &e) {
    // The annotation appears even when the canvas keeps the event from the object.
    showAnnotation();
    if (PatcherComponent *canvas = getCanvas(); canvas && canvas->mouseEnter(e, this))
        sendMouseMessage(e, gensym("mouseenter"));
}

void BoxComponent::mouseMove(const juce::MouseEvent &e) {
    juce::Component::SafePointer<BoxComponent> alive(this);
    PatcherComponent *canvas = getCanvas();
    if (!canvas)
        return;
    if (canvas->mouseMove(e, this))
        sendMouseMessage(e, gensym("mousemove"));
    // alive is tested first, since the message may have deleted this component.
    if (!alive || canvas->getLocked())
        return;
    // Hovering the body while editing shows where a drag would move it.
    bool hover = e.mods.isShiftDown();
    if (interacting_child_)
        hover = false;
    else if (!hover) {
        double cx = 0, cy = 0;
        canvas->componentPositionToCanvas(this, e.x, e.y, cx, cy);
        qlong hit = 0, index = 0;
        jbox_hittest(box_, getView(), 0, &hit, &index, cx, cy);
        hover = hit == 7;
    }
    setEditHover(hover);
}

void BoxComponent::mouseDown(const juce::MouseEvent &e) {
    juce::Component::SafePointer<BoxComponent> alive(this);
    PatcherComponent *canvas = getCanvas();
    if (!canvas)
        return;
    double cx = 0, cy = 0;
    canvas->componentPositionToCanvas(this, e.x, e.y, cx, cy);
    qlong hit = 0, index = 0;
    jbox_hittest(box_, getView(), qor_modifiers_from_juce_modifier_keys(e.mods, 0), &hit, &index,
                 cx, cy);
    const bool locked = canvas->getLocked();
    bool ui = false;
    // The object is asked whether it wants to be operated in an unlocked view. With patch lines
    // pending the press is not offered to it in this way.
    if (!locked && canvas->getPendingLines().empty()) {
        ui = sendMouseMessage(e, gensym("wantsunlockedinteraction")) != 0;
        if (!alive)
            return;
        // On these two hit results the press stays an editing press, even though the object said
        // yes.
        if (ui && (hit == 2 || hit == 3))
            ui = false;
        // Using a box and editing it exclude each other, so the selection is cleared before the
        // canvas is told which box is in use.
        if (ui) {
            canvas->deselectAll(PatcherComponent::BoxSelection);
            canvas->deselectAll(PatcherComponent::LineSelection);
            if (juce::Component *c = contained_.getComponent())
                c->setWantsKeyboardFocus(true);
            canvas->setCurrentUseBox(this);
        }
    }
    // The canvas receives the hit result and the object's wish, and a false answer ends the press
    // here.
    if (!canvas->mouseDown(e, this, int(hit), long(index), true, ui) || !alive)
        return;
    // JUCE reports focus when it changes, so a press on a box that already has it must be
    // announced by hand.
    if (ui && hasKeyboardFocus(true))
        handleFocusGained(focusChangedByMouseClick);
    if (!alive)
        return;
    if (locked) {
        const bool help = preferences_getlong("helpinlockedpatchers") && e.mods.isAltDown();
        // A nonzero answer means that the object dealt with the menu click, and no "mousedown"
        // follows. With the help preference on, an Alt click skips the question.
        if (!help && e.mods.isPopupMenu() &&
            sendMouseMessage(e, gensym("boxcontextmenu")) != 0)
            return;
        if (!alive)
            return;
    } else if (textfield_ && !doesDisplayPatcherView()) {
        // The text field gets the press in its own coordinates; the object still gets "mousedown"
        // further down.
        textfield_->mouseDown(e.getEventRelativeTo(textfield_));
        if (!alive)
            return;
    } else if (juce::Component *c = contained_.getComponent();
               c && (contained_clicks_ || contained_child_clicks_) &&
               !(e.mods.isShiftDown() && e.mods.isCommandDown())) {
        // The box's own control takes the gesture, as it would when locked.
        c->setInterceptsMouseClicks(contained_clicks_, contained_child_clicks_);
        // Finds a child of the box because its clicks were switched on just above; endInteraction
        // switches them off again in an unlocked view.
        juce::Component *child = getComponentAt(e.getPosition());
        if (child && child != this) {
            // Set before the child's handler runs; mouseDrag and mouseUp forward to this child for
            // as long as it is set.
            interacting_child_ = child;
            const juce::MouseEvent relative = e.getEventRelativeTo(child);
            const juce::MouseCursor cursor = child->getMouseCursor();
            if (ui)
                child->toFront(false);
            child->mouseDown(relative);
            if (!alive)
                return;
            // JUCE keeps sending the gesture to this component, so it has to wear the child's
            // cursor itself. mouseUp puts the saved one back when the interaction ends.
            saved_cursor_ = getMouseCursor();
            setMouseCursor(cursor);
            return;
        }
    }
    saved_cursor_ = getMouseCursor();
    sendMouseMessage(e, gensym("mousedown"));
    if (!alive)
        return;
    // A box that works by movement gets unbounded dragging, so the edge of the screen does not
    // stop it. The two positions saved here are the base for the first delta and the place to
    // which the pointer returns.
    if (jbox_get_mousedragdelta(box_) && boxWasSentMouseDownForEvent(e)) {
        juce::MouseInputSource source = e.source;
        source.enableUnboundedMouseMovement(true);
        last_drag_position_ = e.position;
        mouse_down_screen_position_ = e.source.getScreenPosition();
    }
}

void BoxComponent::mouseDrag(const juce::MouseEvent &e) {
    // Moves too small for JUCE to count as a drag are left out, so a slightly shaky click stays a
    // click.
    if (!e.mouseWasDraggedSinceMouseDown())
        return;
    if (juce::Component *child = interacting_child_.getComponent()) {
        child->mouseDrag(e.getEventRelativeTo(child));
        // The child may have been deleted by its own drag handler, so the safe pointer is read
        // again before its cursor is.
        if (interacting_child_)
            setMouseCursor(child->getMouseCursor());
        return;
    }
    PatcherComponent *canvas = getCanvas();
    if (!canvas || !canvas->mouseDrag(e, this))
        return;
    if (!jbox_get_mousedragdelta(box_)) {
        sendMouseMessage(e, gensym("mousedrag"));
        return;
    }
    // Measured from the last delivered position in component pixels, not canvas units: from 10, 10
    // to 13, 8 sends 3, -2.
    const juce::Point<float> delta = e.position - last_drag_position_;
    if (delta.isOrigin() || !boxWasSentMouseDownForEvent(e))
        return;
    last_drag_position_ = e.position;
    object *receiver = nullptr;
    if (auto fn = method_of<mouse_fn>(box_, gensym("mousedragdelta"), &receiver))
        fn(receiver, getView(), qpt{double(delta.x), double(delta.y)},
           qor_modifiers_from_juce_modifier_keys(e.mods, 0));
}

void BoxComponent::mouseUp(const juce::MouseEvent &e) {
    juce::Component::SafePointer<BoxComponent> alive(this);
    PatcherComponent *canvas = getCanvas();
    if (!canvas)
        return;
    if (juce::Component *child = interacting_child_.getComponent()) {
        child->mouseUp(e.getEventRelativeTo(child));
        if (!alive)
            return;
        object *receiver = nullptr;
        // This method takes the receiver alone, hence the cast to a one-argument function before
        // the call.
        auto keep = method_of<mouse_fn>(box_, gensym("unlockedinteraction_continuousfocus"), &receiver);
        // A nonzero answer keeps the interaction open after the release, until handleFocusLost
        // ends it. Control then passes to the ordinary path, which sends no "mouseup" because the
        // child's press was never recorded for the object.
        if (!keep || !reinterpret_cast<qlong (*)(object *)>(keep)(receiver)) {
            endInteraction();
            setMouseCursor(saved_cursor_);
            canvas->mouseUp(e, this);
            return;
        }
    }
    // The canvas hears of the release even if the box was never sent the press, so that it can
    // finish its own gesture.
    const bool mine = canvas->mouseUp(e, this);
    if (!alive || !mine || !boxWasSentMouseDownForEvent(e))
        return;
    if (!jbox_get_mousedragdelta(box_)) {
        sendMouseMessage(e, gensym("mouseup"));
        return;
    }
    // The pointer comes back where the press was, and so does the release.
    juce::MouseInputSource source = e.source;
    source.enableUnboundedMouseMovement(false);
    source.setScreenPosition(mouse_down_screen_position_);
    sendMouseMessage(e.withNewPosition(e.mouseDownPosition), gensym("mouseup"));
}

// Called on release and on loss of focus.
void BoxComponent::endInteraction() {
    interacting_child_ = nullptr;
    if (PatcherComponent *canvas = getCanvas()) {
        if (object *view = getView())
            object_attr_setlong(view, gensym("unlockedinteraction"), 0);
        canvas->setCurrentUseBox(nullptr);
    }
    // In a locked view the control keeps receiving clicks; in an unlocked one they must reach the
    // box again for selecting and moving.
    if (juce::Component *c = contained_.getComponent(); c && !canvasLocked())
        c->setInterceptsMouseClicks(false, false);
}

void BoxComponent::mouseDoubleClick(const juce::MouseEvent &e) {
    if (PatcherComponent *canvas = getCanvas(); canvas && canvas->mouseDoubleClick(e, this))
        sendMouseMessage(e, gensym("mousedoubleclick"));
}

void BoxComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) {
    PatcherComponent *canvas = getCanvas();
    if (!canvas) {
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    if (canvas->mouseWheelMoveOverBox(e, wheel, this)) {
        // Checked separately because a 0 from sendMouseWheelMessage could be a missing method or
        // the object's answer. Without a method, JUCE's default passes the wheel on to the parent.
        if (has_method(box_, "mousewheel"))
            sendMouseWheelMessage(e, wheel.deltaX, wheel.deltaY);
        else
            juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    object *receiver = nullptr;
    if (!canvas->getLocked() && canvas->getPendingLines().empty()) {
        auto direct = method_of<direct_wheel_fn>(box_, gensym("mousewheeldirect"), &receiver);
        // The canvas has declined, so in an unlocked view the object gets JUCE's own event and
        // wheel details, provided that it has the method and agrees to be operated.
        if (direct && sendMouseMessage(e, gensym("wantsunlockedinteraction")) != 0) {
            direct(receiver, getView(), &e, &wheel);
            return;
        }
    }
    juce::Component::mouseWheelMove(e, wheel);
}

void BoxComponent::mouseExit(const juce::MouseEvent &e) {
    juce::Component::SafePointer<BoxComponent> alive(this);
    clearAnnotation();
    if (PatcherComponent *canvas = getCanvas(); canvas && canvas->mouseExit(e, this))
        sendMouseMessage(e, gensym("mouseleave"));
    // The hover state is a member, so it is reset only if the object's method left the component
    // alive.
    if (alive)
        setEditHover(false);
}

// ---- keys and focus ----

namespace {

// Keys still held are released to the box in the reverse of their order.
template <typename Still> void release_keys(PatcherComponent *canvas, object *box, Still still) {
    auto &keys = BoxComponent::s_current_box_keys_down;
    for (int i = keys.size(); --i >= 0;) {
        // A copy, since the entry is removed before the key is sent.
        const juce::KeyPress key = keys[i];
        if (still(key))
            continue;
        // Removed first, so that a "keyup" method that leads back here does not release the same
        // key twice. Without a canvas the key is just forgotten.
        keys.remove(i);
        if (canvas)
            canvas->sendKeyMessageToObject(box, key, gensym("keyup"));
        // The method may have shortened the list: if it emptied it while i was 3, i becomes 0 and
        // the loop ends.
        i = std::min(i, keys.size());
    }
}

} // namespace

bool BoxComponent::keyPressed(const juce::KeyPress &key) {
    PatcherComponent *canvas = getCanvas();
    if (!canvas || !canvas->keyPressed(key, this))
        return false;
    // Key repeat calls this again while the key is held; listing it once gives one "keyup" per
    // hold.
    if (!s_current_box_keys_down.contains(key))
        s_current_box_keys_down.add(key);
    juce::Component::SafePointer<BoxComponent> alive(this);
    object *receiver = jbox_get_object(box_);
    if (canvas->sendKeyMessageToObject(receiver, key, gensym("key")))
        return true;
    // Escape that the object did not use hands the focus back to the canvas.
    if (alive && key.getKeyCode() == juce::KeyPress::escapeKey)
        canvas->grabKeyboardFocus();
    return false;
}

bool BoxComponent::keyStateChanged(bool) {
    // JUCE does not say which key changed, so the listed keys are checked one by one and those no
    // longer down are released.
    release_keys(getCanvas(), jbox_get_object(box_),
                 [](const juce::KeyPress &key) { return key.isCurrentlyDown(); });
    return false;
}

void BoxComponent::focusLost(FocusChangeType) {
    // Later key changes go to whatever has the focus next, so all listed keys are released now,
    // held or not.
    release_keys(getCanvas(), jbox_get_object(box_), [](const juce::KeyPress &) { return false; });
}

void BoxComponent::focusOfChildComponentChanged(FocusChangeType cause) {
    if (hasKeyboardFocus(true))
        handleFocusGained(cause);
    else
        handleFocusLost();
}

void BoxComponent::handleFocusGained(FocusChangeType cause) {
    PatcherComponent *canvas = getCanvas();
    // When the canvas refuses, focus_sent_ stays as it was and the box is merely redrawn.
    if (!canvas || !canvas->focusGained(cause, this)) {
        repaint();
        return;
    }
    juce::Component::SafePointer<BoxComponent> alive(this);
    box_call_with_view(box_, "focusgained", getView());
    if (!alive)
        return;
    // Lets handleFocusLost send "focuslost" just to a box that was sent "focusgained".
    focus_sent_ = true;
    if (!textfield_ || doesDisplayPatcherView())
        return;
    object *field = jbox_get_textfield(box_);
    // Editing starts at once when there is no field object, or when it has neither the no-activate
    // setting nor "editwhenunlocked".
    if (!field || (!textfield_get_noactivate(field) &&
                   !object_attr_getlong(field, gensym("editwhenunlocked"))))
        textfield_->beginEdit(nullptr);
}

void BoxComponent::handleFocusLost() {
    if (interacting_child_)
        endInteraction();
    repaint();
    if (!focus_sent_)
        return;
    // Cleared before the call, because the object may delete this component while handling it.
    focus_sent_ = false;
    box_call_with_view(box_, "focuslost", getView());
}

// ---- tooltips ----

juce::TooltipClient *BoxComponent::getTooltipClientUnderMouse() {
    PatcherComponent *canvas = getCanvas();
    if (!canvas || !box_)
        return nullptr;
    // Under auto-lock the pointer's present position is tested, as no event is at hand. Otherwise
    // hints belong to a locked view.
    if (canvas->getAutoLockUnselected(this)) {
        const juce::Point<float> at =
            juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        double cx = 0, cy = 0;
        canvas->screenToCanvas(int(at.x), int(at.y), cx, cy);
        qlong hit = 0, index = 0;
        jbox_hittest(box_, getView(), 0, &hit, &index, cx, cy);
        if (hit != 1)
            return nullptr;
    } else if (!canvas->getLocked()) {
        return nullptr;
    }
    if (object_attr_getlong(box_, gensym("hint_disabled")) ||
        object_attr_getlong(box_, gensym("hidden")))
        return nullptr;
    const char *hint = jbox_get_hintstring(box_);
    if (hint && *hint)
        return this;
    // Hint objects placed over boxes answer for the canvas; none exist yet.
    return nullptr;
}

juce::String BoxComponent::getTooltip() {
    juce::TooltipClient *client = getTooltipClientUnderMouse();
    if (client == this)
        return juce::String::fromUTF8(jbox_get_hintstring(box_));
    return client ? client->getTooltip() : juce::String();
}

int BoxComponent::getDelayBeforeTipAppears() {
    juce::TooltipClient *client = getTooltipClientUnderMouse();
    if (client != this) {
        auto *own = dynamic_cast<QorTooltipClient *>(client);
        return own ? own->getDelayBeforeTipAppears() : 0;
    }
    object *receiver = nullptr;
    auto fn = method_of<delay_fn>(box_, gensym("gethintdelay"), &receiver);
    // The object writes the delay through the pointer and its return value is ignored. A missing
    // method leaves 0, and a negative delay is raised to 0.
    int delay = 0;
    if (fn)
        fn(receiver, &delay);
    return std::max(delay, 0);
}

void BoxComponent::updateTooltipBounds(const juce::String &text, juce::Point<int> position,
                                       juce::Rectangle<int> area,
                                       juce::Rectangle<int> &bounds) {
    juce::TooltipClient *client = getTooltipClientUnderMouse();
    if (client != this) {
        // With no client the cast gives null and bounds stay as the caller passed them.
        if (auto *own = dynamic_cast<QorTooltipClient *>(client))
            own->updateTooltipBounds(text, position, area, bounds);
        return;
    }
    const juce::Rectangle<int> box = getScreenBounds();
    // A box from 100, 60 wide, and a tip 40 wide give 100 + 30 - 20 = 110, so both centre on 130.
    // The screen bounds include the component's margin.
    const int x = box.getX() + box.getWidth() / 2 - bounds.getWidth() / 2;
    // The gap below is half the tip's height: 10 for a tip 20 high.
    const int y = box.getY() + box.getHeight() + bounds.getHeight() / 2;
    bounds = bounds.withPosition(x, y).constrainedWithin(area);
}
