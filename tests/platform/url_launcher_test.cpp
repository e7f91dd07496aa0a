// Which addresses the desktop may open, and how the opener is run: one
// argument vector, the address as one argument, no shell; a folder for
// the file manager; nothing when no opener is installed.
#include "platform/files/file_manager.h"
#include "platform/processes/url_launcher.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using namespace qor::platform;

// The tests read `seen` to learn what would have been started. `answer` stays 0, a successful
// start, until a test sets another.
struct Runs {
    std::vector<std::vector<std::string>> seen;
    int answer = 0;
};

// Gets the fixture's Runs back through the untyped context pointer, and what it returns is what
// url_launch hands to its caller.
int record(void *context, const std::vector<std::string> &argv) {
    auto *runs = static_cast<Runs *>(context);
    runs->seen.push_back(argv);
    return runs->answer;
}

class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        // Swapped in first, so a launch is recorded instead of starting a program. The slot that
        // was there is kept for TearDown.
        previous = launcher_setrunner({record, &runs});
        folder.put("notes.txt", "plain");
        folder.put("my page.html", "<p>");
        folder.put("tool.sh", "#!/bin/sh\n");
        // The execute bit is what the tool.sh case needs; app.desktop gets no such call and is
        // expected to be refused all the same.
        chmod(folder.full("tool.sh").c_str(), 0755);
        folder.put("app.desktop", "[Desktop Entry]\nExec=/bin/true\n");
        // Used twice: as a folder where a file is wanted, and as a PATH entry with no programs in
        // it.
        std::filesystem::create_directory(folder.full("sub"));
    }
    // The slot holds a pointer to this fixture's `runs`, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { launcher_setrunner(previous); }

    // Does no escaping: a caller writes my%20page.html to reach the file "my page.html".
    std::string file_url(const std::string &name) { return "file://" + folder.full(name); }

    qor::test::TempFolder folder{"qor_launcher"};
    Runs runs;
    LaunchRunnerSlot previous{};
};

TEST_F(Launcher, OnlyWebAddressesAndPlainFilesMayBeOpened) {
    const struct {
        std::string url;
        UrlRefusal expected;
    } cases[] = {
        {"https://example.org/page?q=1#top", URL_ALLOWED},
        {"HTTP://example.org", URL_ALLOWED},
        {file_url("notes.txt"), URL_ALLOWED},
        {file_url("my%20page.html"), URL_ALLOWED},
        {"file://localhost" + folder.full("notes.txt"), URL_ALLOWED},
        {"javascript:alert(1)", URL_BAD_SCHEME},
        {"ftp://example.org/x", URL_BAD_SCHEME},
        {"smb://host/share", URL_BAD_SCHEME},
        {"/etc/passwd", URL_BAD_SCHEME},
        {"-e http://x", URL_MALFORMED},
        {"https://example.org/a b", URL_MALFORMED},
        {"https://example.org/\n", URL_MALFORMED},
        {"https:///nohost", URL_MALFORMED},
        {"", URL_MALFORMED},
        {"file://relative/x", URL_MALFORMED},
        {file_url("notes.txt%00.html"), URL_MALFORMED},
        {file_url("tool.sh"), URL_EXECUTABLE},
        {file_url("app.desktop"), URL_EXECUTABLE},
        {file_url("sub"), URL_NOT_A_FILE},
        {file_url("missing.txt"), URL_NOT_A_FILE},
        {"file:///bin/sh", URL_EXECUTABLE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(url_check(c.url), c.expected) << c.url;
}

TEST_F(Launcher, TheOpenerGetsTheAddressAsOneArgument) {
    // A shell would act on the semicolon, the ampersand and $(id). The text must arrive unchanged,
    // with %20 still escaped.
    const std::string url = "https://example.org/a;touch%20x&b=$(id)";
    EXPECT_EQ(url_launch(url), 0);
    ASSERT_EQ(runs.seen.size(), 1u);
    ASSERT_EQ(runs.seen[0].size(), 2u);
    EXPECT_EQ(runs.seen[0][1], url);
    EXPECT_NE(runs.seen[0][0].find("xdg-open"), std::string::npos);

    // A refused address never reaches the opener; the runner's error is
    // the answer.
    EXPECT_EQ(url_launch(file_url("tool.sh")), URL_EXECUTABLE);
    runs.answer = URL_SPAWN_FAILED;
    EXPECT_EQ(url_launch("http://example.org"), URL_SPAWN_FAILED);
    // Two runs: the first address and the failed http one. The refused script added none.
    EXPECT_EQ(runs.seen.size(), 2u);
}

TEST_F(Launcher, WithoutAnOpenerTheRealRunnerReportsItAndStartsNothing) {
    launcher_setrunner({nullptr, nullptr});
    ScopedEnv path("PATH", folder.full("sub"));
    EXPECT_EQ(launcher_opener(), "");
    EXPECT_EQ(url_launch("https://example.org"), URL_NO_OPENER);
    EXPECT_EQ(folder_launch(folder.dir), URL_NO_OPENER);
}

TEST_F(Launcher, RevealingWithoutASessionBusOpensTheFolderThatHoldsTheFile) {
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "");
    EXPECT_EQ(file_manager_reveal(folder.full("notes.txt")), 0);
    ASSERT_EQ(runs.seen.size(), 1u);
    // The opener's own path is compared with itself, so this checks for exactly two arguments, the
    // second being the folder.
    EXPECT_EQ(runs.seen[0], (std::vector<std::string>{runs.seen[0][0], folder.dir}));
    EXPECT_NE(file_manager_reveal("relative/name"), 0);
    // A literal percent sign becomes %25, é becomes its two UTF-8 bytes, and slashes stay.
    EXPECT_EQ(file_uri("/a b/c%d/é"), "file:///a%20b/c%25d/%C3%A9");
}

} // namespace
