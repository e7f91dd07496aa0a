/*
** tests/projects/packages/package_fixture.h
** Package folders written into the package roots under the test
** program's private HOME, as a person or another program would, the
** table built from them, and everything taken away again afterwards.
** The primary root stands in the support folder beside the test program,
** which every test process of the build tree shares: a test holds the
** roots alone, so that another process's clean-up never removes them
** under it.
*/
#pragma once

#include "files/files_entries.h"
#include "files/search/path_cache.h"
#include "projects/packages/package_table.h"
#include "projects/projects_entries.h"

#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/preferences.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace qor::test::packages {

namespace fs = std::filesystem;

inline std::string native(int16_t folder, const char *name = "") {
    char full[PATH_CHARS_MAX] = "";
    EXPECT_EQ(path_toabsolutesystempath(folder, name, full), 0);
    return full;
}

class PackageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        hold_roots();
        if (HasFatalFailure())
            return;
        fileformat_init();
        if (!path_getcache())
            path_buildcache();
        qor::packages::reset();
        primary = native(path_getsupportpath(), "packages");
        // The product folder in Documents holds the installation folder.
        const std::string product = std::string(std::getenv("HOME")) + "/Documents/" + path_userqorfoldername();
        fs::create_directories(product);
        installed = product + "/Packages";
        int16_t prefs = 0;
        ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
        prefs_file = native(prefs, "qorpackages.json");
        clean();
        fs::create_directories(primary);
    }
    void TearDown() override {
        qor::packages::reset();
        clean();
        if (roots_lock >= 0)
            ::close(roots_lock); // lets the next process's test have them
        roots_lock = -1;
    }
    void hold_roots() {
        const std::string lock = native(path_getsupportpath(), ".package-roots.lock");
        roots_lock = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(roots_lock, 0) << lock;
        ASSERT_EQ(::flock(roots_lock, LOCK_EX), 0) << lock;
    }
    void clean() {
        std::error_code ignored;
        fs::remove_all(primary, ignored);
        fs::remove_all(installed, ignored);
        fs::remove(prefs_file, ignored);
    }
    // A file below a root, its folders made.
    static void put(const std::string &file, const std::string &bytes) {
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static void folder(const std::string &name) { fs::create_directories(name); }
    static void build() { packages_path_build(); }

    static qor::packages::Package *find(const char *name) {
        return qor::packages::find(gensym(name));
    }
    static qlong info_long(const char *name, const char *key) {
        qor::packages::Package *p = find(name);
        qlong v = -99;
        if (p)
            dictionary_getdeflong(p->info, gensym(key), &v, -99);
        return v;
    }
    static int16_t id_of(const std::string &native_folder) {
        int16_t id = 0;
        EXPECT_EQ(path_frompathname((native_folder + "/").c_str(), &id, nullptr), 0) << native_folder;
        return id;
    }
    static bool on_search_path(int16_t id) {
        for (t_pathlink *node = *path_searchlist(); node; node = node->next)
            if (node->id == id)
                return true;
        return false;
    }

    std::string primary, installed, prefs_file;
    int roots_lock = -1;
};

} // namespace qor::test::packages
