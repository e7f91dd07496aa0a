/*
** graphics/input/modifier_keys.h
** The program's modifier bits made from the toolkit's modifier keys: 1
** command, 2 shift, 4 control, 8 option, 16, 32 and 64 the left, right
** and middle buttons, 128 a context click (control or the right button),
** 256 the toolkit's flag 128, and 512 when the caller passes the extra
** flag: a key press's auto-repeat (juce::KeyPress::isAutoRepeat), which
** the key listeners ignore.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

qlong qor_modifiers_from_juce_modifier_keys(const juce::ModifierKeys &mods, qlong extra);
