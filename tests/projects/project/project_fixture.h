/*
** tests/projects/project/project_fixture.h
** Projects in a temporary folder for the project tests: project folders
** with their files written as a person or another program would, the
** project opened through its opener, the deferred work run as the event
** pump would, and every project and patcher freed at the end.
*/
#pragma once

#include "files/files_entries.h"
#include "patcher/patcher_entries.h"
#include "projects/project/project_internal.h"
#include "projects/projects_entries.h"

#include "qor/fileformat.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/project.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>


namespace qor::test::projects {

inline const std::string kEmptyPatcher =
    "{ \"patcher\" : { \"rect\" : [ 0.0, 0.0, 200.0, 100.0 ], \"boxes\" : [ ], \"lines\" : [ ] } }\n";

class ProjectFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fileformat_init();
        jpatcher_api_init();
        project_init();
        // These tests use projects without their windows.
        shown = qor::project::window_service().show;
        qor::project::window_service().show = nullptr;
    }
    void TearDown() override {
        settle();
        for (object *x : made)
            object_free(x);
        settle();
        // The default folders lay in this test's folder.
        qor::project::default_folders_cleanup();
        qor::project::window_service().show = shown;
    }
    // A folder (made with its parents) and its path id.
    int16_t folder(const std::string &name) {
        std::filesystem::create_directories(temp.full(name));
        int16_t id = 0;
        EXPECT_EQ(path_frompathname((temp.full(name) + "/").c_str(), &id, nullptr), 0) << name;
        return id;
    }
    void put(const std::string &name, const std::string &bytes) {
        std::filesystem::create_directories(std::filesystem::path(temp.full(name)).parent_path());
        temp.put(name, bytes);
    }
    // The project file's folder made and the project opened from it.
    object *open(const std::string &folder_name, const std::string &file,
                 const std::string &document) {
        const int16_t where = folder(folder_name);
        put(folder_name + "/" + file, document);
        object *p = project_load(file.c_str(), where);
        if (p)
            keep(p);
        return p;
    }
    object *keep(object *x) {
        if (x && std::find(made.begin(), made.end(), x) == made.end())
            made.push_back(x);
        return x;
    }
    void forget(object *x) { made.erase(std::remove(made.begin(), made.end(), x), made.end()); }
    // The deferred calls and queue elements run, as the event pump would.
    static void settle() {
        for (int i = 0; i < 4; i++)
            sched_dequeue();
    }
    static qor::project::ProjectRecord *rec(object *p) { return qor::project::record(p); }

    TempFolder temp{"qor_project"};
    void (*shown)(qor::project::ProjectRecord *) = nullptr;
    std::vector<object *> made;
};

} // namespace qor::test::projects
