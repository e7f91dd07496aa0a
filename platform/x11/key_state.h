/*
** platform/x11/key_state.h
** The keyboard and mouse state of the whole X session at the moment of
** asking, read through the private Xlib connection (platform/x11/x_connection.h)
** so that any thread may ask: whether a key or the left button is down,
** and whether this process owns the keyboard focus.
*/
#pragma once

namespace qor::platform {

/* The X keysym a legacy virtual key code stands for, 0 for none. Codes
   55 to 59 are the left-hand modifiers: 55 Control_L (the toolkit's
   command key here), 56 Shift_L, 57 Caps_Lock, 58 Alt_L, 59 Super_L; 47
   is the period. Right-hand modifiers have no code, so they are never
   consulted. */
unsigned long key_state_keysym(long code);

/* Whether the key of that keysym is down now; false without a display or
   when no key of the keyboard produces it. */
bool key_state_keysym_down(unsigned long keysym);
/* Whether the key a legacy code stands for is down now. */
bool key_state_code_down(long code);
/* Whether the left (first) mouse button is down now. */
bool key_state_left_button_down();
/* Whether the window holding the keyboard focus (or, when the focus
   follows the pointer, the window under it) belongs to this process, as
   its _NET_WM_PID or that of a window around it says. */
bool key_state_process_in_front();

} // namespace qor::platform
