#pragma once
// The toolkit reads the keyboard's modifiers from its current state, not
// from the pointer event: a held key is that state for one gesture.

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor::test {

struct HeldKeys {
    explicit HeldKeys(int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(flags); }
    ~HeldKeys() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
    HeldKeys(const HeldKeys &) = delete;
    HeldKeys &operator=(const HeldKeys &) = delete;
};

} // namespace qor::test
