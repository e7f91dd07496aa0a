// The workspace on disk: its data written whole to the preferences folder
// and read back at start-up; the session's mark that tells a crash from a
// clean quit; a file that cannot be read posted and kept aside.
#include "files/json/workspace_file.h"
#include "runtime/workspace/workspace.h"
#include "runtime/workspace/workspace_hooks.h"
#include "support/post_capture.h"
#include "tests/files/preferences/settings_home.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qor::test {
namespace {

class WorkspaceFile : public SettingsHome {
protected:
    void TearDown() override {
        // The workspace is shut down before the base fixture takes down its own state.
        qorworkspace_shutdown();
        SettingsHome::TearDown();
    }
    // A fresh global workspace, as a new process would have.
    qorworkspace *fresh() {
        // Shutting down drops what is in memory and leaves the files alone. The new workspace
        // stays empty until workspace_file_startup reads them, and pointers to the old one are no
        // longer valid.
        qorworkspace_shutdown();
        return qorworkspace_getglobal();
    }
    // The tests hand the result to the workspace and never free it themselves.
    static dictionary *state(const char *file) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("file"), gensym(file));
        return d;
    }
    static std::string file_of(qorworkspace *ws, const char *name) {
        dictionary *d = nullptr;
        if (qorworkspace_getdata(ws, name, &d) != QERR_NONE || !d)
            return "<none>";
        symbol *file = nullptr;
        dictionary_getsym(d, gensym("file"), &file);
        return file ? file->name : "<none>";
    }
    static bool restoring(qorworkspace *ws) {
        // Preset to 0, so a call that sets nothing counts as not restoring.
        char flag = 0;
        qorworkspace_inside_restore(ws, &flag);
        return flag != 0;
    }
};

TEST_F(WorkspaceFile, DataWrittenAtAQuitComesBackAtTheNextStart) {
    qorworkspace *ws = fresh();
    // Start-up does two things: it reads back saved data and leaves the session mark.
    workspace_file_startup();
    EXPECT_FALSE(restoring(ws)) << "no earlier session";
    EXPECT_TRUE(exists(kWorkspaceSessionMark));
    // A name of 400 characters is longer than a 256-byte buffer, so a shortened key would not be
    // found after reading back.
    const std::string long_name(400, 'p');
    qorworkspace_adddata(ws, "synth.qorpat", state("synth.qorpat"));
    qorworkspace_adddata(ws, long_name.c_str(), state("long"));

    // The two notices go out in the order of a real quit; after both, the data is on disk and the
    // mark is gone.
    qorworkspace_notifymightquit(ws);
    qorworkspace_notifywillquit(ws);
    EXPECT_TRUE(exists(kWorkspaceFileName));
    EXPECT_FALSE(exists(kWorkspaceSessionMark)) << "a clean quit ends the session";

    ws = fresh();
    EXPECT_EQ(file_of(ws, "synth.qorpat"), "<none>");
    workspace_file_startup();
    EXPECT_EQ(file_of(ws, "synth.qorpat"), "synth.qorpat");
    EXPECT_EQ(file_of(ws, long_name.c_str()), "long");
    EXPECT_FALSE(restoring(ws));
}

TEST_F(WorkspaceFile, ASessionThatLeftItsMarkIsRestored) {
    qorworkspace *ws = fresh();
    workspace_file_startup();
    qorworkspace_adddata(ws, "a", state("a.qorpat"));
    // Writes the data without the quit notices, so nothing removes the mark.
    EXPECT_EQ(qorworkspace_writetodisk(), 0);
    // The process ends here without a quit: the mark stays.
    ws = fresh();
    // Start-up has to look for the old mark before it leaves its own, or each start would look
    // like a crash.
    workspace_file_startup();
    EXPECT_TRUE(restoring(ws));
    EXPECT_EQ(file_of(ws, "a"), "a.qorpat");
    EXPECT_TRUE(exists(kWorkspaceSessionMark)) << "this session is marked in turn";
}

TEST_F(WorkspaceFile, AnUnreadableFileIsPostedKeptAsideAndTheWorkspaceStartsEmpty) {
    // The cases are an object cut short, valid JSON with an array at the top, and bytes that are
    // no text.
    const struct {
        const char *bytes;
    } cases[] = {{"{\"qorworkspacedata-a\": {\"file\": "}, {"[1, 2, 3]"}, {"\xff\xfe not json"}};
    int n = 0;
    for (const auto &c : cases) {
        // Files put aside in earlier rounds stay in the folder, so the number in the expected name
        // rises from 1 to 3.
        ++n;
        put(kWorkspaceFileName, c.bytes);
        // Capturing begins before start-up, which is when the message is posted.
        PostCapture posts;
        qorworkspace *ws = fresh();
        workspace_file_startup();
        const std::string aside = "qorworkspace.unreadable-" + std::to_string(n) + ".json";
        EXPECT_TRUE(posts.contains("could not be read: kept as " + aside, 1)) << c.bytes;
        EXPECT_EQ(text(aside), c.bytes);
        EXPECT_FALSE(exists(kWorkspaceFileName));
        EXPECT_EQ(file_of(ws, "a"), "<none>");
        // The empty workspace is written over nothing the user could lose.
        EXPECT_EQ(qorworkspace_writetodisk(), 0);
        EXPECT_TRUE(exists(kWorkspaceFileName));
        // Clears the file just written, so the next round starts from the bytes it puts there
        // itself.
        std::filesystem::remove(settings + "/" + kWorkspaceFileName);
    }
}

TEST_F(WorkspaceFile, AFailedWriteLeavesTheLastFileWhole) {
    qorworkspace *ws = fresh();
    workspace_file_startup();
    qorworkspace_adddata(ws, "a", state("first.qorpat"));
    ASSERT_EQ(qorworkspace_writetodisk(), 0);
    const std::string before = text(kWorkspaceFileName);
    // The new state goes under the same name, so a write that got through would change the text on
    // disk and be noticed.
    qorworkspace_adddata(ws, "a", state("second.qorpat"));
    for (const WriteFault &fault : kWriteFaults) {
        // The fault is lifted at the end of each round, so the kinds of failure are tried one at a
        // time.
        ScopedWriteFault failing(fault);
        EXPECT_EQ(qorworkspace_writetodisk(), -1) << fault.name;
        EXPECT_EQ(text(kWorkspaceFileName), before) << fault.name;
    }
    const auto left = names();
    // Counts names that begin with the prefix; a leftover temporary file sharing it would make
    // three.
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string &f) { return f.find("qorworkspace") == 0; }),
              2)
        << "the file and the session mark, no temporary file";
}

} // namespace
} // namespace qor::test
