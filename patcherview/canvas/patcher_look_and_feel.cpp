/*
** patcherview/canvas/patcher_look_and_feel.cpp
** The look of patcher viewports: how long their scroll bars stay after a
** scroll and how wide they are, after the "setscrollbarmode" preference.
*/
#include "patcherview/canvas/patcher_look_and_feel.h"

#include "patcherview/view/view_hooks.h"

#include "qor/preferences.h"

namespace {

// The preference's choices, in the order its menu lists them.
enum ScrollbarMode : long { scrollbars_fade = 0, scrollbars_always = 1, scrollbars_system = 2 };

constexpr int fade_out_ms = 700;
constexpr int fading_width = 11;
constexpr int steady_width = 15;

// True when scroll bars fade out after a scroll. Any value the menu does
// not offer keeps them shown, as the default does.
bool scrollbars_fade_out() {
    const long mode = long(preferences_getlong("setscrollbarmode"));
    if (mode == scrollbars_fade)
        return true;
    if (mode != scrollbars_system)
        return false;
    auto *platform = qor::view_hooks().scroller_preference;
    return platform && platform() == 0;
}

} // namespace

// The toolkit's shut-down deletes the instance and a later start-up of the
// toolkit (each test that opens windows runs one) asks for it again: the
// pointer is cleared with the instance, never left to a freed one.
PatcherLookAndFeel *PatcherLookAndFeel::s_instance = nullptr;

PatcherLookAndFeel *PatcherLookAndFeel::getInstance() {
    if (!s_instance)
        s_instance = new PatcherLookAndFeel();
    return s_instance;
}

PatcherLookAndFeel::PatcherLookAndFeel() = default;

PatcherLookAndFeel::~PatcherLookAndFeel() {
    if (s_instance == this)
        s_instance = nullptr;
}

int PatcherLookAndFeel::getDefaultScrollbarWidth() {
    return getScrollbarFadeOutTime() < 1 ? steady_width : fading_width;
}

int PatcherLookAndFeel::getScrollbarFadeOutTime() { return scrollbars_fade_out() ? fade_out_ms : 0; }
