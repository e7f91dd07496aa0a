/*
** patcherview/view/patcherview_mouse_listener.cpp
** A mouse listener of a view: each pointer event of the canvas becomes a
** direct call of the target's method of that name with the view, the
** canvas point and the modifier bits (and, for the wheel, its deltas). A
** target without the method hears nothing of that kind.
*/
#include "patcherview/view/patcherview_mouse_listener.h"

#include "graphics/input/modifier_keys.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/message.h"
#include "qor/symbol.h"

namespace {

using mouse_fn = void *(*)(object *, object *, qpt, qlong);
using wheel_fn = void *(*)(object *, object *, qpt, qlong, double, double);

} // namespace

// Events run one path: a juce callback picks a message name, message_receiver looks up the
// target's method, the position and modifiers are converted, and the method is called with its
// result dropped. The lookup is repeated for each event, so nothing about the target's methods is
// cached between events. The view and target are held as plain pointers and are not freed here,
// while the canvas is held by a SafePointer that turns null when the component is deleted. The
// view must not be null, since its canvas is read at once.
PatcherviewMouseListener::PatcherviewMouseListener(patcherview *view, object *target)
    : view_(view), target_(target), canvas_(view->v_component) {
    // The true asks for events of nested children too, so an event's own component may be a box
    // deep inside the canvas.
    if (canvas_)
        canvas_->addMouseListener(this, true);
}

PatcherviewMouseListener::~PatcherviewMouseListener() {
    if (auto *canvas = canvas_.getComponent())
        canvas->removeMouseListener(this);
}

// Either output may be null when the caller wants only the other.
void PatcherviewMouseListener::getMouseCoordinatesAndModifiers(const juce::MouseEvent &event,
                                                               qpt *point, qlong *modifiers) {
    // Without a canvas the point stays as the event gave it, relative to the component that
    // received the event.
    PatcherComponent *canvas = canvas_.getComponent();
    qpt c{event.position.x, event.position.y};
    if (canvas) {
        // The event may come from a child, so its position is first made relative to the canvas;
        // the integer point is then mapped to canvas coordinates.
        const juce::Point<int> at = event.getEventRelativeTo(canvas).getPosition();
        canvas->componentPositionToCanvas(canvas, at.x, at.y, c.x, c.y);
    }
    if (point)
        *point = c;
    if (modifiers)
        *modifiers = qor_modifiers_from_juce_modifier_keys(event.mods, 0);
}

namespace {

// The target's own method for a message, and the object it runs on; null
// when the target no longer answers it.
object *message_receiver(object *target, const char *name, method *m) {
    symbol *s = gensym(name);
    *m = target ? object_method_direct_getmethod(target, s) : nullptr;
    // The receiver may differ from the target, so the method must run on this object and not on
    // the target itself.
    return *m ? static_cast<object *>(object_method_direct_getobject(target, s)) : nullptr;
}

} // namespace

void PatcherviewMouseListener::sendMouseMessage(const juce::MouseEvent &event, const char *name) {
    method m = nullptr;
    // The lookup comes first, so an unanswered event, such as a frequent mousemove, costs no
    // coordinate work.
    object *receiver = message_receiver(target_, name, &m);
    if (!receiver)
        return;
    qpt point{};
    qlong modifiers = 0;
    getMouseCoordinatesAndModifiers(event, &point, &modifiers);
    // The cast fixes the argument list: a target's method must take the receiver, view, point by
    // value and modifiers, in that order.
    reinterpret_cast<mouse_fn>(reinterpret_cast<void (*)()>(m))(receiver, &view_->v_ob, point,
                                                                modifiers);
}

void PatcherviewMouseListener::sendMouseWheelMessage(const juce::MouseEvent &event,
                                                     const juce::MouseWheelDetails &details) {
    method m = nullptr;
    object *receiver = message_receiver(target_, "mousewheel", &m);
    if (!receiver)
        return;
    qpt point{};
    qlong modifiers = 0;
    getMouseCoordinatesAndModifiers(event, &point, &modifiers);
    // The wheel needs its own function type, as two doubles follow the modifiers; the float deltas
    // are widened and passed unscaled.
    reinterpret_cast<wheel_fn>(reinterpret_cast<void (*)()>(m))(
        receiver, &view_->v_ob, point, modifiers, double(details.deltaX), double(details.deltaY));
}

void PatcherviewMouseListener::mouseMove(const juce::MouseEvent &e) { sendMouseMessage(e, "mousemove"); }
void PatcherviewMouseListener::mouseEnter(const juce::MouseEvent &e) { sendMouseMessage(e, "mouseenter"); }
// The message is "mouseleave", unlike the callback's name, so a target with a "mouseexit" method
// would not be called.
void PatcherviewMouseListener::mouseExit(const juce::MouseEvent &e) { sendMouseMessage(e, "mouseleave"); }
void PatcherviewMouseListener::mouseDown(const juce::MouseEvent &e) { sendMouseMessage(e, "mousedown"); }
void PatcherviewMouseListener::mouseDrag(const juce::MouseEvent &e) { sendMouseMessage(e, "mousedrag"); }
void PatcherviewMouseListener::mouseUp(const juce::MouseEvent &e) { sendMouseMessage(e, "mouseup"); }
void PatcherviewMouseListener::mouseDoubleClick(const juce::MouseEvent &e) {
    sendMouseMessage(e, "mousedoubleclick");
}
void PatcherviewMouseListener::mouseWheelMove(const juce::MouseEvent &e,
                                              const juce::MouseWheelDetails &details) {
    sendMouseWheelMessage(e, details);
}
