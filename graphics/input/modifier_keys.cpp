/*
** graphics/input/modifier_keys.cpp
** Toolkit modifier keys as the program's modifier bits. The toolkit's
** flags are read by their values, so that command is its flag 8 on every
** platform (on this one the toolkit calls control command too).
*/
#include "graphics/input/modifier_keys.h"

#include "qor/jgraphics.h"

namespace {

struct Mapping {
    int juce_flags; // any of these set
    qlong bit;
};

constexpr Mapping k_mappings[] = {
    {8, 1},   {1, 2},   {2, 4},     {4, 8},   {16, 16},
    {32, 32}, {64, 64}, {2 | 32, 128}, {128, 256},
};

} // namespace

qlong qor_modifiers_from_juce_modifier_keys(const juce::ModifierKeys &mods, qlong extra) {
    const int raw = mods.getRawFlags();
    qlong bits = extra ? 512 : 0;
    for (const Mapping &m : k_mappings)
        if (raw & m.juce_flags)
            bits |= m.bit;
    return bits;
}

extern "C" qlong jkeyboard_getcurrentmodifiers(void) {
    // The toolkit keeps the state of the last event it handled; the extra
    // flag belongs to one key press and never to the state.
    return qor_modifiers_from_juce_modifier_keys(juce::ModifierKeys::currentModifiers, 0);
}
