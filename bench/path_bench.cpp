// Path ids and folder listings against the system calls underneath them:
// a known folder's id with 1,000 folders in the table against one
// realpath and stat of the name, and listing a 5,000-file folder with
// types against readdir with one stat per entry.
#include "qor/path.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Kept for the whole run: the tree is removed at exit, after any static
// string would already be gone.
const std::string &bench_root() {
    static const std::string *const root = new std::string([] {
        char name[] = "/tmp/qor_path_bench_XXXXXX";
        std::string made = mkdtemp(name) ? fs::canonical(name).string() : std::string("/tmp");
        for (int i = 0; i < 1000; ++i) {
            const std::string folder = made + "/f" + std::to_string(i);
            fs::create_directory(folder);
            int16_t id = 0;
            path_frompathname(folder.c_str(), &id, nullptr);
        }
        fs::create_directory(made + "/list");
        for (int i = 0; i < 5000; ++i)
            std::ofstream(made + "/list/file" + std::to_string(i) + ".txt") << "x";
        std::atexit([] { fs::remove_all(bench_root()); });
        return made;
    }());
    return *root;
}

void BM_PathFromKnownFolderVsRealpath(benchmark::State &state) {
    const std::string name = bench_root() + "/f500";
    qor::bench::RatioTimer pair(state, 1, "lookup", "realpath_stat");
    for (auto _ : state) {
        double ours = qor::bench::seconds([&] {
            int16_t id = 0;
            benchmark::DoNotOptimize(path_frompathname(name.c_str(), &id, nullptr));
        });
        double theirs = qor::bench::seconds([&] {
            char resolved[PATH_MAX];
            struct stat st;
            benchmark::DoNotOptimize(realpath(name.c_str(), resolved));
            benchmark::DoNotOptimize(stat(resolved, &st));
        });
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_PathFromKnownFolderVsRealpath)->UseManualTime();

void BM_ListFolderVsReaddir(benchmark::State &state) {
    const std::string folder = bench_root() + "/list";
    int16_t id = 0;
    path_frompathname(folder.c_str(), &id, nullptr);
    qor::bench::RatioTimer pair(state, 5000, "entry", "readdir_stat");
    for (auto _ : state) {
        double ours = qor::bench::seconds([&] {
            t_folder_iterator *it = path_openfolder(id);
            uint32_t type = 0;
            char name[PATH_FILENAME_MAX];
            while (path_foldernextfile(it, &type, name, 0))
                benchmark::DoNotOptimize(type);
            path_closefolder(it);
        });
        double theirs = qor::bench::seconds([&] { qor::bench::readdir_and_stat(folder); });
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_ListFolderVsReaddir)->UseManualTime();

} // namespace
