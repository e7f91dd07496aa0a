// The toolkit started for a fuzz target that makes components, and shut down
// at exit in the order it needs.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace qor::fuzz {

// The toolkit keeps its shared objects in a list made on first use; made
// now, before the exit handler is, the list outlives the handler's shut-down
// instead of going first (which deleted its entries twice).
inline void start_toolkit_until_exit() {
    juce::initialiseJuce_GUI();
    struct First : juce::DeletedAtShutdown {};
    delete new First;
    std::atexit([] { juce::shutdownJuce_GUI(); });
}

} // namespace qor::fuzz
