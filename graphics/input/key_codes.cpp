/*
** graphics/input/key_codes.cpp
** The program's key and character codes against the toolkit's. The
** toolkit's key constants are values of its library, not compile-time
** constants, so the table is made on first use.
*/
#include "graphics/input/key_codes.h"

#include <vector>

namespace {

using juce::KeyPress;

// Translates key codes, characters and modifier bits between the toolkit's terms and the
// program's. Both key code directions search one table of pairs, made once and not changed
// afterwards; a code without a row passes through as it is, except that capital letters are
// lowered on the way in. A key press becomes a character by the first rule that fits: navigation
// code, control code, then the key's own text.
struct NamedKey {
    int juce_code;
    qlong code;
};

const std::vector<NamedKey> &named_keys() {
    static const std::vector<NamedKey> keys = [] {
        std::vector<NamedKey> k = {
            {KeyPress::spaceKey, -2},      {KeyPress::escapeKey, -3},
            {KeyPress::returnKey, -4},     {KeyPress::tabKey, -5},
            {KeyPress::deleteKey, -6},     {KeyPress::backspaceKey, -7},
            {KeyPress::insertKey, -8},     {KeyPress::upKey, -9},
            {KeyPress::downKey, -10},      {KeyPress::leftKey, -11},
            {KeyPress::rightKey, -12},     {KeyPress::pageUpKey, -13},
            {KeyPress::pageDownKey, -14},  {KeyPress::homeKey, -15},
            {KeyPress::endKey, -16},
        };
        const int functions[] = {KeyPress::F1Key,  KeyPress::F2Key,  KeyPress::F3Key,  KeyPress::F4Key,
                                 KeyPress::F5Key,  KeyPress::F6Key,  KeyPress::F7Key,  KeyPress::F8Key,
                                 KeyPress::F9Key,  KeyPress::F10Key, KeyPress::F11Key, KeyPress::F12Key,
                                 KeyPress::F13Key, KeyPress::F14Key, KeyPress::F15Key, KeyPress::F16Key};
        // The array's order sets the codes: F1 at index 0 gets -17 and F16 at index 15 gets -32.
        for (int i = 0; i < 16; i++)
            k.push_back({functions[i], -17 - i});
        const int pad[] = {KeyPress::numberPad0, KeyPress::numberPad1, KeyPress::numberPad2,
                           KeyPress::numberPad3, KeyPress::numberPad4, KeyPress::numberPad5,
                           KeyPress::numberPad6, KeyPress::numberPad7, KeyPress::numberPad8,
                           KeyPress::numberPad9, KeyPress::numberPadAdd, KeyPress::numberPadSubtract,
                           KeyPress::numberPadMultiply, KeyPress::numberPadDivide,
                           KeyPress::numberPadSeparator, KeyPress::numberPadDecimalPoint,
                           KeyPress::numberPadEquals, KeyPress::numberPadDelete};
        // The count must match the array: its 18 entries run from -33 for numberPad0 to -50 for
        // numberPadDelete, next to the -51 below.
        for (int i = 0; i < 18; i++)
            k.push_back({pad[i], -33 - i});
        k.push_back({KeyPress::playKey, -51});
        k.push_back({KeyPress::stopKey, -52});
        k.push_back({KeyPress::fastForwardKey, -53});
        k.push_back({KeyPress::rewindKey, -54});
        return k;
    }();
    return keys;
}

// Navigation keys give control codes rather than their text.
qlong navigation_character(int juce_code) {
    const struct {
        int juce_code;
        qlong character;
    } table[] = {
        {KeyPress::upKey, 30},       {KeyPress::downKey, 31},     {KeyPress::leftKey, 28},
        {KeyPress::rightKey, 29},    {KeyPress::deleteKey, 127},  {KeyPress::homeKey, 1},
        {KeyPress::endKey, 4},       {KeyPress::pageUpKey, 11},   {KeyPress::pageDownKey, 12},
    };
    for (const auto &entry : table)
        if (entry.juce_code == juce_code)
            return entry.character;
    if (juce_code >= KeyPress::F1Key && juce_code <= KeyPress::F12Key)
        return 16;
    // No code above is negative, so -1 tells the caller to try its other rules.
    return -1;
}

struct ModifierBit {
    qlong bit;
    int juce_flags;
};

// One bit may raise several flags: 128 sets both 2 and 32, so modifiers 130 (128 and 2) become
// flags 35.
constexpr ModifierBit k_modifier_bits[] = {
    {1, 8}, {2, 1}, {4, 2}, {8, 4}, {16, 16}, {32, 32}, {64, 64}, {128, 2 | 32},
};

} // namespace

// The table is searched before the letter rule, so a named key gets its negative code first. 'A'
// (65) has no row and becomes 'a' (97).
qlong qor_keycode_from_juce_keycode(int juce_keycode) {
    for (const NamedKey &k : named_keys())
        if (k.juce_code == juce_keycode)
            return k.code;
    if (juce_keycode >= 'A' && juce_keycode <= 'Z')
        return juce_keycode - 'A' + 'a';
    return juce_keycode;
}

// Letters are not raised again: 97 comes back as 97, not 65.
int juce_keycode_from_qor_keycode(qlong keycode) {
    for (const NamedKey &k : named_keys())
        if (k.code == keycode)
            return k.juce_code;
    return int(keycode);
}

qlong qor_character_from_juce_keypress(const juce::KeyPress &key) {
    const int code = key.getKeyCode();
    const qlong navigation = navigation_character(code);
    if (navigation >= 0)
        return navigation;
    const juce::ModifierKeys mods = key.getModifiers();
    const int upper = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    // The toolkit's control flag, read by value: on this platform it also
    // calls control "command".
    const bool control = mods.getRawFlags() & juce::ModifierKeys::ctrlModifier;
    // Columns 64 to 95 map to control codes 0 to 31, so control with C, in either case, gives 67 -
    // 64 = 3. With alt down the key's text is used instead.
    if (control && !mods.isAltDown() && upper >= 64 && upper <= 95)
        return upper - 64;
    return qlong(key.getTextCharacter());
}

// The cases are the values navigation_character can return, so a code added there needs one here
// too. The test sees just the number: control with A also gives 1, and so 0 here.
juce::juce_wchar juce_textcharacter_from_qor_character(qlong character) {
    switch (character) {
    case 1: case 4: case 11: case 12: case 16: case 28: case 29: case 30: case 31: case 127:
        return 0;
    default:
        return juce::juce_wchar(character);
    }
}

// Flags are combined with OR, so bits that share a flag, such as 32 and 128, do not disturb each
// other.
juce::ModifierKeys juce_modifiers_from_qor_modifiers(qlong modifiers) {
    int flags = 0;
    for (const ModifierBit &m : k_modifier_bits)
        if (modifiers & m.bit)
            flags |= m.juce_flags;
    return juce::ModifierKeys(flags);
}
