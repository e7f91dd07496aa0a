/*
** patcherview/components/box_component_keys.cpp
** Keys on their way to a box's text: the box's own filter, then the
** completion pop-up of its text field.
*/
#include "patcherview/components/box_component.h"

#include "graphics/input/key_codes.h"
#include "graphics/input/modifier_keys.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/text/textfield_component.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

using KeyFilter = qlong (*)(object *, object *, qlong *, qlong *, qlong *);

} // namespace

bool BoxComponent::keyPressedFilter(juce::KeyPress &key) {
    method m = box_ ? zgetfn(box_, gensym("keyfilter")) : nullptr;
    if (!m)
        return true;
    qlong code = qor_keycode_from_juce_keycode(key.getKeyCode());
    qlong modifiers = qor_modifiers_from_juce_modifier_keys(key.getModifiers(), 0);
    qlong character = qor_character_from_juce_keypress(key);
    object *view = getCanvas() ? getCanvas()->getPatcherView() : nullptr;
    const qlong answer =
        reinterpret_cast<KeyFilter>(reinterpret_cast<void (*)()>(m))(box_, view, &code, &modifiers, &character);
    // The filter may change the key but not where it came from.
    key = juce::KeyPress(juce_keycode_from_qor_keycode(code), juce_modifiers_from_qor_modifiers(modifiers),
                         juce_textcharacter_from_qor_character(character), key.getPlatformKeyCode(),
                         key.isAutoRepeat());
    return answer != 0;
}

void BoxComponent::editorKeyPressed(const juce::KeyPress &key) {
    if (textfield_)
        textfield_->editorKeyPressed(key);
}
