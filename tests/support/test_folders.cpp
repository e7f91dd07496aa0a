// Which folder a test comes from, read from where its TEST macro stands:
// "tests/<folder>/..." in a batch of sources, or the absolute path of a
// source compiled alone.
#include "support/test_folders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace qor::test {
namespace {

std::string folder_of(const char *file) {
    if (!file)
        return {};
    const std::string path(file);
    std::size_t at = std::string::npos;
    for (std::size_t from = 0;;) {
        const std::size_t found = path.find("tests/", from);
        if (found == std::string::npos)
            break;
        if (found == 0 || path[found - 1] == '/')
            at = found;
        from = found + 1;
    }
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + std::strlen("tests/");
    const std::size_t end = path.find('/', start);
    return end == std::string::npos ? std::string() : path.substr(start, end - start);
}

// The folder named on the command line, removed from argv; empty if none.
bool take_flag(int &argc, char **argv, std::string &folder) {
    static const char prefix[] = "--qor_folder=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, sizeof prefix - 1) == 0) {
            folder = argv[i] + sizeof prefix - 1;
            if (folder.empty()) {
                std::fprintf(stderr, "--qor_folder needs the name of a folder under tests/\n");
                return false;
            }
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

// Each suite's folder; false if one suite spans two.
bool suite_folders(std::map<std::string, std::string> &folders) {
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    bool whole = true;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite &suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const std::string folder = folder_of(suite.GetTestInfo(t)->file());
            auto [it, fresh] = folders.emplace(suite.name(), folder);
            if (!fresh && it->second != folder) {
                std::fprintf(stderr, "suite %s has tests in tests/%s and tests/%s: give one of them another name\n",
                             suite.name(), it->second.c_str(), folder.c_str());
                whole = false;
            }
        }
    }
    return whole;
}

} // namespace

bool select_folder(int &argc, char **argv) {
    std::string folder;
    if (!take_flag(argc, argv, folder))
        return false;
    std::map<std::string, std::string> folders;
    if (!suite_folders(folders))
        return false;
    // A death test's child runs again with its parent's arguments and a
    // filter of the one test it is to run.
    if (folder.empty() || !GTEST_FLAG_GET(internal_run_death_test).empty())
        return true;
    const std::string filter = GTEST_FLAG_GET(filter);
    const std::size_t dash = filter.find('-');
    const std::string positive = filter.substr(0, dash);
    if (!positive.empty() && positive != "*") {
        std::fprintf(stderr, "--qor_folder takes only exclusions in --gtest_filter, not %s\n",
                     filter.c_str());
        return false;
    }
    std::string selected;
    for (const auto &[suite, in] : folders) {
        if (in != folder)
            continue;
        if (!selected.empty())
            selected += ':';
        // Parameterised suites carry their instantiation's prefix.
        selected += suite + ".*";
    }
    if (selected.empty()) {
        std::fprintf(stderr, "no tests come from tests/%s\n", folder.c_str());
        return false;
    }
    if (dash != std::string::npos)
        selected += filter.substr(dash);
    GTEST_FLAG_SET(filter, selected);
    return true;
}

} // namespace qor::test
