// Every test program boots the run time once, in start-up order, before
// its first test.
#include "support/boot.h"
#include "support/test_folders.h"
#include "support/x_error_handler.h"
#include "support/window_manager_atoms.h"

#include <gtest/gtest.h>
#if QOR_TEST_WITH_TOOLKIT
#include <juce_events/juce_events.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Start-up steps make the settings and temporary folders under the home
// folder: each test binary gets a home of its own, removed at the end,
// so running the tests never writes into the user's.
class PrivateHome {
public:
    PrivateHome() {
        // A death test's child runs this binary again: it keeps its
        // parent's home, which the parent removes.
        const char *home = std::getenv("HOME");
        if (home && std::string(home).find("/qor-test-home-") != std::string::npos)
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "qor-test-home-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            path_ = pattern;
            setenv("HOME", path_.c_str(), 1);
            unsetenv("XDG_CONFIG_HOME");
            unsetenv("XDG_DATA_HOME");
        }
    }
    ~PrivateHome() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }

private:
    std::string path_;
};

} // namespace

int main(int argc, char **argv) {
    PrivateHome home;
    // Tests share one display and so its clipboard; each binary keeps its
    // own unless a test of the display's clipboard asks for it.
    setenv("QOR_PRIVATE_CLIPBOARD", "1", 1);
    // Whichever test first makes a component opens the display: the
    // window-manager atoms exist before that, for the whole run.
    qor::test::WindowManagerAtoms atoms;
    // The toolkit sets a lenient X error handler only when it runs an
    // application; a test program is not one, so Xlib's own handler would
    // stay and end the process at the first error.
    qor::test::ignore_x_errors();
    testing::InitGoogleTest(&argc, argv);
    if (!qor::test::select_folder(argc, argv))
        return 1;
    qor::test::boot();
    const int failed = RUN_ALL_TESTS();
#if QOR_TEST_WITH_TOOLKIT
    // The toolkit's shared objects that fonts and images make (the typeface
    // cache and the like) are deleted by the application's shut-down; a test
    // binary has none, so it lets them go here rather than leaving them to
    // the toolkit's leak report at exit.
    juce::DeletedAtShutdown::deleteAll();
#endif
    return failed;
}
