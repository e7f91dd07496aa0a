/*
** tests/browser/collections/collection_fixture.h
** The three places collections come from, made of real folders for one
** test: a home whose Documents hold the user's "collections" folder, an
** "interfaces" folder on the search path with "factory_content.json", and
** package "collections" folders handed out through a stand-in for the
** packages' folder list.
*/
#pragma once

#include "browser/collections/collections.h"

#include "patcher/prototypes/prototypes_hooks.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::test::collections {

inline int16_t folder_id(const std::string &dir) {
    int16_t path = 0;
    EXPECT_EQ(path_frompathname(dir.c_str(), &path, nullptr), QERR_NONE) << dir;
    return path;
}

class CollectionPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        collection_initclass();
        std::filesystem::create_directories(user_dir());
        std::filesystem::create_directories(home.full("interfaces"));
        saved_ = prototypes_hooks();
        prototypes_hooks().createsubpathlist = package_folders;
        packages().clear();
    }
    void TearDown() override {
        prototypes_hooks() = saved_;
        packages().clear();
        if (interfaces_)
            path_removefromlist(path_searchlist(), interfaces_);
    }

    std::string user_dir() const {
        return home.full(std::string("Documents/") + path_userqorfoldername() + "/collections");
    }
    void user_file(const std::string &name, const std::string &json) const {
        home.put(std::string("Documents/") + path_userqorfoldername() + "/collections/" + name,
                 json);
    }
    // The factory list, and its folder put on the search path.
    void factory(const std::string &json) {
        home.put("interfaces/factory_content.json", json);
        if (!interfaces_) {
            interfaces_ = folder_id(home.full("interfaces"));
            path_build(path_searchlist(), interfaces_, 1);
        }
    }
    // A package's "collections" folder with files, joined to the list.
    int16_t package(const std::string &name,
                    const std::vector<std::pair<std::string, std::string>> &files) {
        const std::string dir = home.full("packages/" + name + "/collections");
        std::filesystem::create_directories(dir);
        for (const auto &[file, json] : files)
            home.put("packages/" + name + "/collections/" + file, json);
        const int16_t id = folder_id(dir);
        packages().push_back(id);
        return id;
    }

    static std::string file_list(const std::string &name, const std::string &contents) {
        return R"({"name": ")" + name + R"(", "type": "filelist", "contents": [)" + contents + "]}";
    }

    static std::vector<int16_t> &packages() {
        static std::vector<int16_t> list;
        return list;
    }
    static qlong package_folders(const char *, qlong, int16_t **paths) {
        *paths = nullptr;
        if (packages().empty())
            return 0;
        *paths = static_cast<int16_t *>(sysmem_newptr(qlong(packages().size() * sizeof(int16_t))));
        std::copy(packages().begin(), packages().end(), *paths);
        return qlong(packages().size());
    }

    TempFolder home{"qor_collections"};
    ScopedEnv home_env{"HOME", home.dir};

private:
    PrototypesHooks saved_{};
    int16_t interfaces_ = 0;
};

} // namespace qor::test::collections
