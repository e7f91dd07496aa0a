// Saving a patcher: the document JSON is written whole (never an empty
// file), the patcher is named after the file and marked clean; a failed
// write keeps the old file, the old name and the dirty state; a saved
// document loads again.
#include "files/files_entries.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patcher_fixture.h"
#include "patcher/patchers/filewatcher_client.h"
#include "platform/files/scoped_file_calls.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/path.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;

// Saves patchers through jpatcher_saveto into a temporary folder, then compares the files there
// with the patcher's record. SetUp prepares the base fixture, the file formats and the folder id
// in that order, and TearDown ends the base fixture before the formats. Two tests swap the write
// call for a block, one to make it fail and one to look at the file watcher during the write. That
// second one passes its state through g_manager and g_watching, since its lambda captures nothing.
class PatcherSave : public qor::test::PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        fileformat_init(); // the suffix a patcher's name loses comes from it
        ASSERT_EQ(path_frompathname((temp.dir + "/").c_str(), &folder, nullptr), 0);
    }
    void TearDown() override {
        PatcherTest::TearDown();
        fileformat_shutdown();
    }
    TempFolder temp{"qor_save"};
    int16_t folder = 0;
};

TEST_F(PatcherSave, WritesTheDocumentNamesThePatcherAndMarksItClean) {
    object *p = patcher();
    ASSERT_NE(p, nullptr);
    // Dirtied first, so that the 0 expected after the save is a real change.
    jpatcher_dirty(p);
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "song.qorpat", folder, 0), QERR_NONE);

    dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("song.qorpat", folder, &d), QERR_NONE);
    ASSERT_NE(d, nullptr);
    object *inner = nullptr;
    EXPECT_EQ(dictionary_getdictionary(d, gensym("patcher"), &inner), QERR_NONE);
    EXPECT_TRUE(dictionary_hasentry(reinterpret_cast<dictionary *>(inner), gensym("boxes")));
    object_free(reinterpret_cast<object *>(d));

    // The name drops the suffix while filename keeps it: "song.qorpat" gives "song" and
    // "song.qorpat".
    EXPECT_EQ(qor::patcher_record(p)->name, gensym("song"));
    EXPECT_EQ(qor::patcher_record(p)->filename, gensym("song.qorpat"));
    EXPECT_EQ(qor::patcher_record(p)->vol, folder);
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    EXPECT_EQ(qor::test::folder_tree(temp.dir), std::set<std::string>{"song.qorpat"});
}

TEST_F(PatcherSave, AFailedWriteKeepsTheOldFileNameAndDirtyState) {
    temp.put("keep.qorpat", "{ \"old\" : 1 }");
    object *p = patcher();
    ASSERT_NE(p, nullptr);
    jpatcher_dirty(p);
    // The value is kept for comparison at the end, so the test does not depend on which non-zero
    // number means dirty.
    const char dirty = jpatcher_get_dirty(p);
    qor::FileCalls full = qor::file_calls();
    full.write = [](int, const void *, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    PostCapture posts;
    {
        qor::ScopedFileCalls fault(full);
        EXPECT_NE(jpatcher_saveto(p, nullptr, "keep.qorpat", folder, 0), QERR_NONE);
    }
    // Two errors are expected from one failure: one from the save itself and one that names the
    // file being written.
    EXPECT_TRUE(posts.contains("jpatcher_saveto: error", POST_KIND_ERROR));
    EXPECT_TRUE(posts.contains("writing keep.qorpat", POST_KIND_ERROR));
    EXPECT_EQ(temp.text("keep.qorpat"), "{ \"old\" : 1 }");
    EXPECT_EQ(qor::test::folder_tree(temp.dir), std::set<std::string>{"keep.qorpat"});
    EXPECT_NE(qor::patcher_record(p)->name, gensym("keep"));
    EXPECT_EQ(jpatcher_get_dirty(p), dirty);
}

// Whether the watcher of the file being saved ran at each write of it.
std::vector<bool> g_watching;
// The manager that the replaced write call asks; it must be set before the first observed save.
object *g_manager = nullptr;

TEST_F(PatcherSave, ItsOwnFileWatcherRestsWhileItWritesItsOwnFile) {
    object *p = patcher();
    ASSERT_NE(p, nullptr);
    // This first save puts the file on disk and makes it the patcher's own before the watcher is
    // started on it.
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "watched.qorpat", folder, 0), QERR_NONE);
    jpatcher_watchfile(p, folder, "watched.qorpat");
    g_manager = filewatcherclient_manager(qor::patcher_record(p)->p_filewatcher);
    ASSERT_NE(g_manager, nullptr);
    ASSERT_TRUE(qor::filewatchermanager_started(g_manager));
    qor::FileCalls observed = qor::file_calls();
    observed.write = [](int fd, const void *bytes, size_t count) -> ssize_t {
        g_watching.push_back(qor::filewatchermanager_started(g_manager));
        // Passes the bytes on to the system call, so the save under observation still succeeds.
        return ::write(fd, bytes, count);
    };
    struct Case {
        const char *name;
        bool watching; // while the bytes are written
    };
    // The order of the rows matters: saving as other.qorpat renames the patcher, after which
    // watched.qorpat would no longer be its own file.
    for (const Case &c : {Case{"watched.qorpat", false}, Case{"other.qorpat", true}}) {
        // A save as another file leaves the watcher of the first running.
        g_watching.clear();
        {
            qor::ScopedFileCalls watch(observed);
            ASSERT_EQ(jpatcher_saveto(p, nullptr, c.name, folder, 0), QERR_NONE) << c.name;
        }
        // Without a recorded write the loop below would check nothing and pass.
        ASSERT_FALSE(g_watching.empty()) << c.name;
        for (bool running : g_watching)
            EXPECT_EQ(running, c.watching) << c.name;
    }
    // The manager is fetched again instead of reusing g_manager, so the check holds even if a save
    // has exchanged it.
    object *now = filewatcherclient_manager(qor::patcher_record(p)->p_filewatcher);
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(qor::filewatchermanager_started(now));
    g_manager = nullptr;
}

TEST_F(PatcherSave, TheFileTypeFollowsTheClassNamespace) {
    object *p = patcher();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpatcher_getfiletype(p), gensym("JSON"));
    EXPECT_EQ(jpatcher_filetype(p), uint32_t(FOURCC('J', 'S', 'O', 'N')));
    // Set straight in the record to switch the type from "JSON" to "yDSP"; the last line sets it
    // to "box" before teardown.
    qor::patcher_record(p)->classnamespace = gensym("dsp.yez");
    EXPECT_EQ(jpatcher_getfiletype(p), gensym("yDSP"));
    qor::patcher_record(p)->classnamespace = gensym("box");
}

} // namespace
