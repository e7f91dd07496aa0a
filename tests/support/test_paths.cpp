/*
** tests/support/test_paths.cpp
** The source and build trees of a test program: the build tree is the
** nearest folder above the program that holds CMake's cache, and the cache
** names the source tree.
*/
#include "support/test_paths.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace qor::test {

namespace {

namespace fs = std::filesystem;

struct Trees {
    std::string source, build;
};

std::string source_of(const fs::path &cache) {
    std::ifstream in(cache);
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    return {};
}

Trees find_trees() {
    std::error_code ignored;
    fs::path here = fs::read_symlink("/proc/self/exe", ignored).parent_path();
    for (; !here.empty() && here != here.root_path(); here = here.parent_path())
        if (fs::exists(here / "CMakeCache.txt", ignored))
            return {source_of(here / "CMakeCache.txt"), here.string()};
    return {};
}

const char *joined(const std::string &top, const char *relative) {
    static std::mutex guard;
    static std::map<std::string, std::string> kept;
    std::lock_guard<std::mutex> hold(guard);
    std::string path = top + "/" + relative;
    return kept.emplace(path, path).first->second.c_str();
}

const Trees &trees() {
    static const Trees found = find_trees();
    return found;
}

} // namespace

const char *source_path(const char *relative) { return joined(trees().source, relative); }

const char *build_path(const char *relative) { return joined(trees().build, relative); }

} // namespace qor::test
