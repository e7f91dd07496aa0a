// Opening a file in the external editor: which editor names may start
// (a plain program name found on PATH, or a full path), and that the
// editor receives exactly [editor, file] with no shell in between. The
// stand-in editor writes its arguments into a FIFO the test reads.
#include <gtest/gtest.h>

#include "platform/processes/editor_launch.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

using namespace qor::platform;

// Everything written into the FIFO until its writer closes it; "" when no
// writer came before the deadline.
std::string read_fifo(const std::string &name, int deadline_ms = 10000) {
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return {};
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    bool writer_seen = false;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            writer_seen = true;
            text.append(buffer, size_t(n));
        } else if (n == 0 && writer_seen) {
            break;
        }
    }
    close(fd);
    return text;
}

class EditorLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkfifo(folder.full("said").c_str(), 0600), 0);
        folder.put("fakeedit", "#!/bin/sh\nprintf '[%s]' \"$0\" \"$@\" > '" +
                                   folder.full("said") + "'\n");
        chmod(folder.full("fakeedit").c_str(), 0755);
        folder.put("my notes; rm -rf x.txt", "text");
    }
    qor::test::TempFolder folder{"qor_editor"};
};

TEST_F(EditorLaunch, AFullPathStartsWithTheFileAsItsOneArgument) {
    const std::string file = folder.full("my notes; rm -rf x.txt");
    ASSERT_EQ(editor_launch(folder.full("fakeedit"), file), EDITOR_STARTED);
    EXPECT_EQ(read_fifo(folder.full("said")), "[" + folder.full("fakeedit") + "][" + file + "]");
}

TEST_F(EditorLaunch, APlainNameIsFoundOnThePath) {
    ScopedEnv path("PATH", folder.dir);
    const std::string file = folder.full("my notes; rm -rf x.txt");
    ASSERT_EQ(editor_launch("fakeedit", file), EDITOR_STARTED);
    // The shell names itself by the path it was found at.
    EXPECT_EQ(read_fifo(folder.full("said")), "[" + folder.full("fakeedit") + "][" + file + "]");
    EXPECT_EQ(editor_launch("no-such-editor-anywhere", file), EDITOR_SPAWN_FAILED);
}

TEST_F(EditorLaunch, NamesThatAreNeitherAreRefused) {
    struct Case {
        const char *editor;
        bool allowed;
    };
    const Case cases[] = {
        {"gedit", true},          {"kate", true},           {"code-oss", true},
        {"gedit.desktop", true},  {"g++", true},            {"/usr/bin/vim", true},
        {"/opt/My Editor/run", true}, {"", false},          {"bin/vim", false},
        {"./vim", false},         {"../vim", false},        {"vim -x", false},
        {"sh -c 'rm x'", false},  {"vim;rm", false},        {"$(rm)", false},
        {"-rf", false},           {".hidden", false},       {"/usr/bin/vi\nm", false},
        {"vim\t", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(editor_name_allowed(c.editor), c.allowed) << c.editor;
    EXPECT_EQ(editor_launch("vim -x", folder.full("fakeedit")), EDITOR_BAD_NAME);
    for (const char *file : {"", "relative.txt", "/tmp/a\nb"})
        EXPECT_EQ(editor_launch(folder.full("fakeedit"), file), EDITOR_BAD_FILE) << file;
}

} // namespace
