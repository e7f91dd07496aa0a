#pragma once
// A fresh folder under /tmp for one test, removed with it, and the small
// file helpers the file tests share.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace qor::test {

class TempFolder {
public:
    explicit TempFolder(const char *prefix = "qor_test") {
        std::string name = std::string("/tmp/") + prefix + "_XXXXXX";
        if (mkdtemp(name.data()))
            dir = std::filesystem::canonical(name).string();
        EXPECT_FALSE(dir.empty()) << "no temporary folder";
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    std::string full(const std::string &name) const { return dir + "/" + name; }
    void put(const std::string &name, const std::string &bytes) const {
        std::ofstream(full(name), std::ios::binary) << bytes;
    }
    std::string text(const std::string &name) const {
        std::ifstream in(full(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir;
};

// The names in a folder, and below it, relative to it.
inline std::set<std::string> folder_tree(const std::string &folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        names.insert(it->path().lexically_relative(folder).string());
    return names;
}

} // namespace qor::test
