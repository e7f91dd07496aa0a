// The toolkit's shared objects that a font makes (the typeface cache and
// the like) are deleted by the application's shut-down; a test binary has
// none, so it lets them go after its last test rather than leaving them
// to the toolkit's leak report at exit.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace {

class ToolkitCleanup : public ::testing::Environment {
public:
    void TearDown() override { juce::DeletedAtShutdown::deleteAll(); }
};

const auto *const registered = ::testing::AddGlobalTestEnvironment(new ToolkitCleanup);

} // namespace
