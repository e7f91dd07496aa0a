/*
** runtime/application/interface/key_listeners.h
** The outlets shared by every "key" object (presses) and every "keyup"
** object (releases): character, platform key code, modifiers and the
** platform-independent code. The listener classes make them, with no
** owner, when their first object is made; key delivery outputs on them.
*/
#pragma once

#include "qor/inout.h"

namespace qor {

constexpr int kKeyOutletCount = 4;

/* The four shared outlets of presses or of releases; null entries until
   the first listener of that kind was made. */
outlet **key_shared_outlets(bool release);

/* The modifiers in the layout listeners output: command 256, shift 512,
   caps lock 1024, option 2048, control 4096; other bits dropped. */
qlong key_listener_modifiers(qlong modifiers);

} // namespace qor
