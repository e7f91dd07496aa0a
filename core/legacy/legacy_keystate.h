/*
** core/legacy/legacy_keystate.h
** Where the keyboard and mouse queries of the older interface read their
** state: the window layer installs its reader; until it does, no key or
** button is down and the pointer does not move.
*/
#pragma once

#include "qor/types.h"

namespace qor {

/* Virtual key codes the queries ask for. */
enum : qlong {
    KEY_PERIOD = 47,
    KEY_COMMAND = 55,
    KEY_SHIFT = 56,
    KEY_CAPSLOCK = 57,
    KEY_OPTION = 58,
    KEY_CONTROL = 59
};

struct KeyStateSource {
    bool (*keydown)(qlong keycode);
    bool (*leftmousedown)();
    bool (*frontmost)();
    void (*movecursor)(int horizontal, int vertical);
};

/* Installs a source (null members: nothing down) and returns the old one. */
KeyStateSource keystate_setsource(const KeyStateSource &source);

} // namespace qor
