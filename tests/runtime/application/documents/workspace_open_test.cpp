// The "workspace" object's "open": a document's file handed to the
// external editor the user chose, started directly with [editor, file];
// an editor name that could make a shell or another program run, and a
// file that is not there, end in a console error for the object and
// start nothing. Revealing names the folder as the system does.
#include "tests/runtime/application/application_fixture.h"
#include "platform/processes/url_launcher.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "qor/atom.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace qor::test {
namespace {

// What the stand-in editor wrote into the FIFO, once it closed it; ""
// when nothing came within the deadline.
std::string heard(const std::string &fifo, int deadline_ms) {
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    std::string text;
    for (bool writer = false; fd >= 0;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, deadline_ms) <= 0)
            break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            writer = true, text.append(buffer, size_t(n));
        else if (n == 0 && writer)
            break;
    }
    if (fd >= 0)
        close(fd);
    return text;
}

class WorkspaceOpen : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        ASSERT_EQ(mkfifo(folder.full("said").c_str(), 0600), 0);
        folder.put("editor", "#!/bin/sh\nprintf '[%s]' \"$0\" \"$@\" > '" +
                                 folder.full("said") + "'\n");
        chmod(folder.full("editor").c_str(), 0755);
        folder.put("patch notes.txt", "text");
        ASSERT_EQ(path_frompathname(folder.dir.c_str(), &path, nullptr), 0);
        workspace = static_cast<object *>(object_new(gensym("nobox"), gensym("workspace")));
        ASSERT_NE(workspace, nullptr);
    }
    void TearDown() override {
        object_free(workspace);
        ApplicationTest::TearDown();
    }
    void open_with(const char *file, const std::string &editor) {
        atom args[3];
        atom_setlong(args, path);
        atom_setsym(args + 1, gensym(file));
        atom_setsym(args + 2, gensym(editor.c_str()));
        typedmess(workspace, gensym("open"), 3, args);
    }

    TempFolder folder{"qor_workspace_open"};
    int16_t path = 0;
    object *workspace = nullptr;
    PostCapture posts;
};

TEST_F(WorkspaceOpen, TheEditorGetsTheFileAsItsOneArgument) {
    open_with("patch notes.txt", folder.full("editor"));
    EXPECT_EQ(heard(folder.full("said"), 10000),
              "[" + folder.full("editor") + "][" + folder.full("patch notes.txt") + "]");
    EXPECT_EQ(posts.count("open:"), 0u) << (posts.lines().empty() ? "" : posts.lines().back().text);
}

TEST_F(WorkspaceOpen, AnEditorThatIsNoProgramNameIsRefused) {
    for (const std::string &editor :
         {"sh -c 'touch " + folder.full("ran") + "'", std::string("../editor"), std::string("")}) {
        open_with("patch notes.txt", editor);
        EXPECT_TRUE(posts.contains("open: the external editor \"" + editor +
                                       "\" is neither a program name nor a full path",
                                   1))
            << editor;
    }
    open_with("no such notes.txt", folder.full("editor"));
    EXPECT_TRUE(posts.contains("open: no file no such notes.txt", 1));
    EXPECT_EQ(heard(folder.full("said"), 200), ""); // nothing started
    EXPECT_FALSE(std::filesystem::exists(folder.full("ran")));
}

// The desktop's opener is handed the folder's own name, not the program's
// form of it with the volume in front.
TEST_F(WorkspaceOpen, RevealingAFolderNamesItAsTheSystemDoes) {
    static std::vector<std::string> seen;
    seen.clear();
    const platform::LaunchRunnerSlot saved = platform::launcher_setrunner(
        {[](void *, const std::vector<std::string> &argv) {
             seen = argv;
             return 0;
         },
         nullptr});
    atom args[2];
    atom_setlong(args, path);
    atom_setsym(args + 1, gensym(""));
    typedmess(workspace, gensym("revealinfinder"), 2, args);
    platform::launcher_setrunner(saved);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], folder.dir);
}

} // namespace
} // namespace qor::test
