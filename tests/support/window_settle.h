#pragma once
// Waiting for the window system to take what the windows have painted:
// the UI library paints a window again only once the server has taken its
// previous painting, and forgets the paintings it waits for only when
// asked. And running the message loop until a condition holds.

#include <juce_events/juce_events.h>

#include <chrono>

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace qor::test {

// Every window of this process: the server has answered each painting
// sent so far, and the library knows it.
void settle_windows();

// Runs the message loop until the condition holds; false after ten seconds.
template <typename Fn> bool pump_until(Fn done) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > bound)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::yield();
    }
    return true;
}

} // namespace qor::test
