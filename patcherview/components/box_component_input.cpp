/*
** patcherview/components/box_component_input.cpp
** A box component's pointer input: every event offered to the canvas
** first, the rest passed to the box's object with box-relative canvas
** points; the user gesture its presses open; the annotation shown while
** the pointer rests on it.
*/
#include "patcherview/components/box_component.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/view_hooks.h"
#include "runtime/application/documents/document_hooks.h"

#include "graphics/input/modifier_keys.h"

#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <utility>

void BoxComponent::showAnnotation() {
    annotation_shown_ = true;
    const char *annotation = jbox_get_annotation(box_);
    auto write = qor::document_hooks().clue_writetext;
    if (!annotation || !*annotation || !write)
        return;
    // The object may name its annotation; else the box describes itself.
    symbol *title = nullptr;
    if (object *o = jbox_get_object(box_))
        title = object_attr_getsym(o, gensym("annotation_name"));
    if (!title || !*title->name)
        title = object_attr_getsym(box_, gensym("description"));
    write(title ? title->name : "", annotation);
}

void BoxComponent::clearAnnotation() {
    annotation_shown_ = false;
    if (auto clear = qor::view_hooks().clue_clear)
        clear();
}

// ---- pointer input ----

namespace {

using mouse_fn = qlong (*)(object *, object *, qpt, qlong);

std::pair<int, int> source_of(const juce::MouseEvent &e) {
    return {int(e.source.getType()), e.source.getIndex()};
}

} // namespace

void BoxComponent::getMouseCoordinatesAndModifiers(const juce::MouseEvent &e, qpt *pt,
                                                   qlong *modifiers) {
    double cx = 0, cy = 0;
    if (PatcherComponent *canvas = getCanvas())
        canvas->componentPositionToCanvas(this, e.x, e.y, cx, cy);
    qrect r = {0, 0, 0, 0};
    jbox_get_rect_for_view(box_, getView(), &r);
    if (pt)
        *pt = {cx - r.x, cy - r.y};
    if (modifiers)
        *modifiers = qor_modifiers_from_juce_modifier_keys(e.mods, 0);
}

bool BoxComponent::boxWasSentMouseDownForEvent(const juce::MouseEvent &e) const {
    return std::find(pressed_sources_.begin(), pressed_sources_.end(), source_of(e)) !=
           pressed_sources_.end();
}

void BoxComponent::beginMouseDown(const juce::MouseEvent &e) {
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
    if (pressed_sources_.empty() && gesture_opened_) {
        usergesture_end();
        gesture_opened_ = false;
    }
}

qlong BoxComponent::sendMouseMessage(const juce::MouseEvent &e, symbol *selector) {
    const bool sent_before = boxWasSentMouseDownForEvent(e);
    if (!pressed_sources_.empty() && !sent_before)
        return 0;
    if ((selector == gensym("mousedrag") || selector == gensym("mouseup")) && !sent_before)
        return 0;
    if (selector == gensym("mousedown"))
        beginMouseDown(e);
    qpt pt;
    qlong modifiers = 0;
    getMouseCoordinatesAndModifiers(e, &pt, &modifiers);
    if (selector == gensym("mouseup"))
        endMouseDown(e);
    object *o = jbox_get_object(box_);
    auto fn = o ? reinterpret_cast<mouse_fn>(zgetfn(o, selector)) : nullptr;
    return fn ? fn(o, getView(), pt, modifiers) : 0;
}

void BoxComponent::mouseEnter(const juce::MouseEvent &e) {
    showAnnotation();
    if (PatcherComponent *canvas = getCanvas(); canvas && canvas->mouseEnter(e, this))
        sendMouseMessage(e, gensym("mouseenter"));
}

void BoxComponent::mouseMove(const juce::MouseEvent &e) {
    if (PatcherComponent *canvas = getCanvas(); canvas && canvas->mouseMove(e, this))
        sendMouseMessage(e, gensym("mousemove"));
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
    bool ui = false;
    if (!canvas->getLocked() && canvas->getPendingLines().empty()) {
        ui = sendMouseMessage(e, gensym("wantsunlockedinteraction")) != 0;
        if (ui && (hit == 2 || hit == 3))
            ui = false;
        if (ui) {
            canvas->deselectAll(PatcherComponent::BoxSelection);
            canvas->deselectAll(PatcherComponent::LineSelection);
            canvas->setCurrentUseBox(this);
        }
    }
    if (!canvas->mouseDown(e, this, int(hit), long(index), true, ui) || !alive)
        return;
    saved_cursor_ = getMouseCursor();
    sendMouseMessage(e, gensym("mousedown"));
    if (alive)
        last_drag_position_ = e.getPosition();
}

void BoxComponent::mouseDrag(const juce::MouseEvent &e) {
    if (!e.mouseWasDraggedSinceMouseDown())
        return;
    if (PatcherComponent *canvas = getCanvas(); canvas && canvas->mouseDrag(e, this))
        sendMouseMessage(e, gensym("mousedrag"));
}

void BoxComponent::mouseUp(const juce::MouseEvent &e) {
    juce::Component::SafePointer<BoxComponent> alive(this);
    PatcherComponent *canvas = getCanvas();
    if (!canvas)
        return;
    if (canvas->getCurrentUseBox() == this)
        canvas->setCurrentUseBox(nullptr);
    const bool mine = canvas->mouseUp(e, this);
    if (alive && mine && boxWasSentMouseDownForEvent(e))
        sendMouseMessage(e, gensym("mouseup"));
}

void BoxComponent::mouseDoubleClick(const juce::MouseEvent &e) {
    if (PatcherComponent *canvas = getCanvas(); canvas && canvas->mouseDoubleClick(e, this))
        sendMouseMessage(e, gensym("mousedoubleclick"));
}

void BoxComponent::mouseExit(const juce::MouseEvent &e) {
    clearAnnotation();
    if (PatcherComponent *canvas = getCanvas(); canvas && canvas->mouseExit(e, this))
        sendMouseMessage(e, gensym("mouseleave"));
}
