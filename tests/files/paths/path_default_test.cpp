// The default path: what path_setdefault refuses (ids that are not
// folders of the table, start-up, a current project) and what
// path_restoredefault does regardless.
#include "files/paths/path_internal.h"
#include "files/paths/paths_hooks.h"
#include "qor/eventcontext.h"
#include "qor/path.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void *a_project(void *) {
    static int project;
    return &project;
}

class DefaultPath : public ::testing::Test {
protected:
    void SetUp() override {
        saved = path_getdefault();
        ASSERT_EQ(path_frompathname(one.dir.c_str(), &first, nullptr), 0);
        ASSERT_EQ(path_frompathname(two.dir.c_str(), &second, nullptr), 0);
        path_restoredefault(first);
    }
    void TearDown() override {
        if (saved)
            path_restoredefault(saved);
        else
            qor::path_cleardefault();
    }
    qor::test::TempFolder one{"qor_default"}, two{"qor_default"};
    int16_t saved = 0, first = 0, second = 0;
};

TEST_F(DefaultPath, OnlyFoldersOfTheTableBecomeTheDefault) {
    for (const int16_t id : {int16_t(0), int16_t(1), int16_t(12), int16_t(-30000)}) {
        path_setdefault(id, 0);
        EXPECT_EQ(path_getdefault(), first) << id;
        path_restoredefault(id);
        EXPECT_EQ(path_getdefault(), first) << id;
    }
    path_setdefault(second, 1);
    EXPECT_EQ(path_getdefault(), second);
}

// Documents opened while the program starts, or inside a project, do not
// move the default path; restoring it still does.
TEST_F(DefaultPath, StartUpAndProjectsLeaveItAlone) {
    eventcontext_begin(EVENTCONTEXT_STARTUP, 0, nullptr, nullptr);
    eventcontext_begin(EVENTCONTEXT_UI, 0, nullptr, nullptr); // start-up anywhere below
    path_setdefault(second, 0);
    EXPECT_EQ(path_getdefault(), first);
    path_restoredefault(second);
    EXPECT_EQ(path_getdefault(), second);
    eventcontext_end();
    eventcontext_end();
    path_setdefault(first, 0);
    EXPECT_EQ(path_getdefault(), first);

    qor::PathsHooks &hooks = qor::paths_hooks();
    const auto kept = hooks.event_getproject;
    hooks.event_getproject = a_project;
    path_setdefault(second, 0);
    EXPECT_EQ(path_getdefault(), first);
    path_restoredefault(second);
    EXPECT_EQ(path_getdefault(), second);
    hooks.event_getproject = kept;
    path_setdefault(first, 0);
    EXPECT_EQ(path_getdefault(), first);
}

} // namespace
