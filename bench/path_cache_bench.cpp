// The search-path cache against the system calls underneath it, on 20,000
// files in 200 folders: a cached locatefile_extended against one stat of
// the file it answers, and reading all 200 folders into a cache against a
// readdir of each with one stat per entry.
#include "files/files_entries.h"
#include "files/search/path_cache.h"
#include "qor/fileformat.h"
#include "qor/locatefile.h"
#include "qor/path.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The first number of each pair is the full size, 200 x 100 = 20,000 files, and the second the
// small one, 20 x 10 = 200. The look-up's name is worked out from these two, so the small run asks
// for folder 15, file 5.
const int kFolders = qor::bench::sized(200, 20);
const int kFilesPerFolder = qor::bench::sized(100, 10);
// The file the look-up asks for: file_150_57.txt in a full run.
const int kAskedFolder = kFolders * 3 / 4, kAskedFile = kFilesPerFolder * 57 / 100;

// The two vectors run in parallel: entry f of each stands for the same folder, which lets
// kAskedFolder index the native path and the expected id alike.
struct Tree {
    std::string root;
    std::vector<std::string> folders;
    std::vector<int16_t> ids;
};

// Kept for the whole run and removed at exit.
const Tree &bench_tree() {
    // Allocated and never deleted, because the exit handler below still reads the root from it
    // after static objects may have been destroyed.
    static const Tree *const tree = new Tree([] {
        Tree t;
        char name[] = "/tmp/qor_pathcache_bench_XXXXXX";
        t.root = mkdtemp(name) ? fs::canonical(name).string() : std::string("/tmp");
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = t.root + "/folder" + std::to_string(f);
            fs::create_directory(folder);
            for (int i = 0; i < kFilesPerFolder; ++i)
                std::ofstream(folder + "/file_" + std::to_string(f) + "_" + std::to_string(i) +
                              ".txt")
                    << "x";
            int16_t id = 0;
            path_frompathname(folder.c_str(), &id, nullptr);
            t.folders.push_back(folder);
            t.ids.push_back(id);
        }
        std::atexit([] { fs::remove_all(bench_tree().root); });
        return t;
    }());
    return *tree;
}

void BM_CachedLocateVsStat(benchmark::State &state) {
    const Tree &tree = bench_tree();
    fileformat_init();
    path_buildcache();
    // Filling the cache happens before the clock starts, so the pair below compares a look-up in a
    // full cache with a stat.
    for (int16_t id : tree.ids)
        pathcache_fast_addfolder(path_getcache(), id);
    const std::string asked_name =
        "file_" + std::to_string(kAskedFolder) + "_" + std::to_string(kAskedFile) + ".txt";
    const char *asked = asked_name.c_str();
    const std::string native = tree.folders[kAskedFolder] + "/" + asked;
    char name[PATH_CHARS_MAX];
    // The look-up takes a writable buffer, so the name is copied in afresh before each call.
    // Inside the loop that copy is part of our measured time.
    std::strcpy(name, asked);
    int16_t path = 0;
    uint32_t type = 0;
    locatefile_extended(name, &path, &type, nullptr, 0); // reads the type once
    qor::bench::RatioTimer pair(state, 1, "lookup", "stat");
    for (auto _ : state) {
        double ours = qor::bench::seconds([&] {
            std::strcpy(name, asked);
            benchmark::DoNotOptimize(locatefile_extended(name, &path, &type, nullptr, 0));
        });
        double theirs = qor::bench::seconds([&] {
            struct stat st;
            benchmark::DoNotOptimize(stat(native.c_str(), &st));
        });
        pair.add(ours, theirs);
    }
    // Each look-up passes the same variable, so this compares the answer left after the last one
    // with the id recorded for the asked folder.
    if (path != tree.ids[kAskedFolder])
        state.SkipWithError("the cache answered another folder");
}
BENCHMARK(BM_CachedLocateVsStat)->UseManualTime();

void BM_BuildCacheVsReaddirStat(benchmark::State &state) {
    const Tree &tree = bench_tree();
    fileformat_init();
    // The unit count is files, not folders, so the time reported is for one file of the 20,000 (or
    // 200).
    qor::bench::RatioTimer pair(state, kFolders * kFilesPerFolder, "file", "readdir_stat");
    for (auto _ : state) {
        // Declared outside the timed lambda so that the cache can be freed after the clock has
        // stopped; a new one is built in each iteration, and none of them is the shared cache that
        // the look-up benchmark fills.
        t_pathcache_fast *cache = nullptr;
        double ours = qor::bench::seconds([&] {
            cache = pathcache_fast_new(997);
            for (int16_t id : tree.ids)
                pathcache_fast_addfolder(cache, id);
        });
        pathcache_fast_free(cache);
        double theirs = qor::bench::seconds([&] {
            for (const std::string &folder : tree.folders)
                qor::bench::readdir_and_stat(folder);
        });
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_BuildCacheVsReaddirStat)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
