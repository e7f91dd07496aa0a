/*
** patcherview/canvas/patcher_component_boxkeys.cpp
** The canvas's decision on keys and focus reaching a box component: the
** box takes them itself while it is in use (locked view, an unlocked
** interaction running, or a box left unlocked while unselected), else
** they belong to editing. And the one way a key becomes a box message.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/components/box_component.h"
#include "patcherview/view/patcherview_object.h"

#include "graphics/input/key_codes.h"
#include "graphics/input/modifier_keys.h"

#include "qor/message.h"
#include "qor/object.h"

namespace {

using key_fn = qlong (*)(object *, object *, qlong, qlong, qlong);

bool box_in_use(const PatcherComponent &canvas, BoxComponent *box) {
    auto *view = reinterpret_cast<patcherview *>(canvas.getPatcherView());
    return (view && view->v_unlockedinteraction) || canvas.getLocked() ||
           (box && canvas.getAutoLockUnselected(box) && !box->isSelected());
}

} // namespace

bool PatcherComponent::keyPressed(const juce::KeyPress &, BoxComponent *box) {
    auto *view = reinterpret_cast<patcherview *>(view_);
    if (view && view->v_ismappingenabled)
        return false;
    return box_in_use(*this, box);
}

bool PatcherComponent::focusGained(FocusChangeType, BoxComponent *box) {
    return box_in_use(*this, box);
}

bool PatcherComponent::sendKeyMessageToObject(object *receiver, const juce::KeyPress &key,
                                              symbol *selector) {
    method m = receiver ? my_object_getmethod(receiver, selector) : nullptr;
    if (!m)
        return false;
    const qlong code = qor_keycode_from_juce_keycode(key.getKeyCode());
    const qlong modifiers = qor_modifiers_from_juce_modifier_keys(key.getModifiers(), 0);
    const qlong character = qor_character_from_juce_keypress(key);
    auto fn = reinterpret_cast<key_fn>(reinterpret_cast<void (*)()>(m));
    return fn(receiver, view_, code, modifiers, character) != 0;
}
