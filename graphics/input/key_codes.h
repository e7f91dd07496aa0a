/*
** graphics/input/key_codes.h
** Keys in the program's own terms, whatever the toolkit reports: key
** codes (letters in lower case, named keys negative: -2 space, -3 escape,
** -4 return, -5 tab, -6 forward delete, -7 backspace, -8 insert, -9 to
** -12 the arrows up, down, left, right, -13/-14 page up/down, -15 home,
** -16 end, -17 to -32 F1 to F16, -33 to -50 the number pad, -51 to -54
** play, stop, fast forward, rewind), character codes (a key's text
** character, navigation keys as control codes) and the way back.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

qlong qor_keycode_from_juce_keycode(int juce_keycode);
int juce_keycode_from_qor_keycode(qlong keycode);
qlong qor_character_from_juce_keypress(const juce::KeyPress &key);
// The character to insert for a character code: 0 for the control codes
// that navigation keys give.
juce::juce_wchar juce_textcharacter_from_qor_character(qlong character);
// The toolkit's modifier keys for the program's bits; 256 and 512 have no
// toolkit side and are dropped.
juce::ModifierKeys juce_modifiers_from_qor_modifiers(qlong modifiers);
