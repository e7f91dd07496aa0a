// The UI library's own X headers and its window system: the settling
// reaches its connection to the server.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "support/window_settle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace qor::test {

// The sync comes first, so the server's completion events are already queued when the library
// looks for them window by window. Without an open display there is nothing to settle.
void settle_windows() {
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (!system || !system->getDisplay())
        return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync(system->getDisplay(), False);
    }
    for (auto i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        system->processPendingPaintsForWindow(
            ::Window(reinterpret_cast<uintptr_t>(juce::ComponentPeer::getPeer(i)->getNativeHandle())));
}

void take_window_events() {
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (!system || !system->getDisplay())
        return;
    // Syncs again at each check, so events caused by handling earlier ones are waited for too.
    // QueuedAlready counts what the sync brought in without reading further.
    auto queued = [system] {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync(system->getDisplay(), False);
        return XEventsQueued(system->getDisplay(), QueuedAlready) > 0;
    };
    pump_until([&] { return !queued(); });
}

} // namespace qor::test
