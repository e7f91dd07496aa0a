/*
** windows/system/system_keys.cpp
** The key and mouse-button queries, and the source through which the
** legacy key calls (CmdKeyDown and its kin) read them.
*/
#include "windows/system/system_services.h"

#include "core/legacy/legacy_keystate.h"
#include "platform/x11/key_state.h"

namespace {

qlong down(qlong code) { return qor::platform::key_state_code_down(code & 0xFFFF) ? 1 : 0; }

} // namespace

extern "C" {

qlong cocoa_utils_cmddown(void) { return down(qor::KEY_COMMAND); }
qlong cocoa_utils_shiftdown(void) { return down(qor::KEY_SHIFT); }
qlong cocoa_utils_alphalockdown(void) { return down(qor::KEY_CAPSLOCK); }
qlong cocoa_utils_optiondown(void) { return down(qor::KEY_OPTION); }
qlong cocoa_utils_ctrldown(void) { return down(qor::KEY_CONTROL); }
qlong cocoa_utils_keydown(qlong code) { return down(code); }

// The keys first: they are one request, the focus takes several.
qlong cocoa_utils_cmdperioddown(void) {
    return down(qor::KEY_PERIOD) && down(qor::KEY_COMMAND) &&
           qor::platform::key_state_process_in_front();
}

qlong cocoa_utils_leftmousebuttondown(void) {
    return qor::platform::key_state_left_button_down() ? 1 : 0;
}

} // extern "C"

namespace qor {

void system_install_keystate() {
    KeyStateSource keys = keystate_setsource({});
    keys.keydown = [](qlong code) { return cocoa_utils_keydown(code) != 0; };
    keys.leftmousedown = [] { return cocoa_utils_leftmousebuttondown() != 0; };
    keys.frontmost = qor::platform::key_state_process_in_front;
    keystate_setsource(keys);
}

} // namespace qor
