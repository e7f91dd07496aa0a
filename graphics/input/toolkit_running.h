/*
** graphics/input/toolkit_running.h
** Whether the toolkit's desktop may be asked: its message manager exists.
** Without it (a host that never started the interface) the pointer, the
** cursors and the displays answer nothing.
*/
#pragma once

#include <juce_events/juce_events.h>

namespace qor {

inline bool toolkit_running() { return juce::MessageManager::getInstanceWithoutCreating() != nullptr; }

} // namespace qor
