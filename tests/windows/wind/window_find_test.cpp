// The open window of a file: a second open of a file shown in a window
// brings back that window's patcher instead of loading a copy; other
// files, closed windows and windows without a document load anew.
#include "windows/wind/jwind.h"
#include "support/window_owner.h"
#include "windows/wind/window_find.h"

#include "files/files_entries.h"
#include "patcher/patcher_entries.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "qor/fileformat.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class WindowFind : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        fileformat_init();
        jpatcher_api_init();
        jwind_initclass();
        qor::test::free_windows();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
    }
    void TearDown() override {
        qor::test::free_windows();
        for (object *x : made)
            object_free(x);
        fileformat_shutdown();
    }
    // A patcher saved as the file, kept to the end of the test.
    object *saved_as(const char *name) {
        auto *p = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
        if (p)
            made.push_back(p);
        EXPECT_EQ(jpatcher_saveto(p, nullptr, name, path, 0), QERR_NONE);
        return p;
    }
    object *open_again(const char *name) {
        object *x = fileload_unique(name, path, 0, 1);
        if (x && std::find(made.begin(), made.end(), x) == made.end())
            made.push_back(x);
        return x;
    }

    qor::test::TempFolder folder{"qor_window_find"};
    int16_t path = 0;
    std::vector<object *> made;
};

TEST_F(WindowFind, AFileShownInAWindowIsNotLoadedTwice) {
    object *song = saved_as("song.qorpat");
    object *other = saved_as("other.qorpat");
    qor::test::owned_window("none"); // a window without a document
    qor::test::owned_window("other", other);
    EXPECT_EQ(jwind_findtoplevelwindow("song.qorpat", path), nullptr);
    qor::test::owned_window("song", song);
    EXPECT_EQ(jwind_findtoplevelwindow("song.qorpat", path), song);
    EXPECT_EQ(jwind_findtoplevelwindow("other.qorpat", path), other);
    EXPECT_EQ(jwind_findtoplevelwindow("song.qorpat", 0), nullptr); // not that folder
    EXPECT_EQ(jwind_findtoplevelwindow(nullptr, path), nullptr);

    EXPECT_EQ(open_again("song.qorpat"), song);
    qor::test::free_windows();
    object *fresh = open_again("song.qorpat");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, song);
}

// A window showing the patcher's view finds its file as one holding the
// patcher does, until the view goes.
TEST_F(WindowFind, AFileShownThroughItsViewIsFoundToo) {
    object *song = saved_as("song.qorpat");
    object *view = qor::test::headless_view(song);
    ASSERT_NE(view, nullptr);
    jwind_new(view);
    EXPECT_EQ(jwind_findtoplevelwindow("song.qorpat", path), song);
    EXPECT_EQ(open_again("song.qorpat"), song);
    object_free(view);
    EXPECT_EQ(jwind_findtoplevelwindow("song.qorpat", path), nullptr);
}

} // namespace
