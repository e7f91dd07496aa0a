/*
** tests/support/mouse_events.h
** A pointer event at a point of a component, as the toolkit would hand
** it to that component's callbacks, for tests that drive components off
** the desktop.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace qor::test {

// With a press point, the event of a drag that started there.
inline juce::MouseEvent pointer_at(juce::Component &c, float x, float y, juce::ModifierKeys mods = {},
                                   int clicks = 1, std::optional<juce::Point<float>> pressedAt = {}) {
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, now, pressedAt.value_or(juce::Point<float>(x, y)), now, clicks,
                            pressedAt.has_value());
}

} // namespace qor::test
