#pragma once
// Waiting for the window system to take what the windows have painted:
// the UI library paints a window again only once the server has taken its
// previous painting, and forgets the paintings it waits for only when
// asked. And running the message loop until a condition holds.

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

namespace juce {
// The message loop's own step.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace qor::test {

// Every window of this process: the server has answered each painting
// sent so far, and the library knows it.
void settle_windows();

// Every event the server has sent the windows so far has been taken by the
// message loop. A window's first configuration arrives after it is shown;
// taken late, in the middle of a test, it reads as a window moved by hand
// and closes the menu the test has just opened.
void take_window_events();

// Runs the message loop until the condition holds; false when it still
// does not after bound_ms, long enough that only a fault reaches it.
template <typename Fn> bool pump_until(Fn done, int bound_ms = 30000) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > bound)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace qor::test
