/*
** platform/x11/keyboard_layout.h
** The text a key gives without modifiers in the current keyboard layout.
** The program's key codes are the characters the toolkit reports for a
** press (lower-case letters, the shifted symbol of a shifted key), so a
** code is taken back to the X key that produces it and that key's first
** level is read: a shifted "!" names the "1" key it came from.
*/
#pragma once

#include <cstddef>

namespace qor::platform {

/* Writes the UTF-8 text of the unmodified key behind the key code into
   out (at most size bytes, always terminated when size > 0): the key's
   level-0 symbol when some X key produces the code, otherwise the code's
   own character. Codes are taken modulo 65536. False when nothing could
   be written (no room, or a code with no printable character: a control
   character, a surrogate). */
bool keyboard_layout_text(long code, char *out, std::size_t size);

} // namespace qor::platform
