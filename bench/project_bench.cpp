// Projects against the layers beneath them, in one run: a search by an
// item's name in another letter case while a project of 5,000 items is
// current against the path cache of the same folder; the global search
// with no project current against the same search with the projects'
// hooks taken out; and opening a project of 2,000 items lying in its
// folder against reading its document and one cache look-up per item.
#include "files/files_entries.h"
#include "files/paths/paths_hooks.h"
#include "files/search/locate_hooks.h"
#include "files/search/path_cache.h"
#include "projects/projects_entries.h"

#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/eventcontext.h"
#include "qor/fileformat.h"
#include "qor/locatefile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/project.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Writes real folders of small text files under one temporary root and times project and search
// calls on them, passing each pair of durations to RatioTimer. Some of the state involved is
// process-wide: the event context that makes a project current, the global path cache and the hook
// tables. eventcontext_end, pathcache_fast_removefolder and the restored hooks undo the changes,
// so that a later benchmark does not inherit them. Answers are checked as well, and a miss ends as
// an error instead of a figure.
const int kSearchItems = qor::bench::sized(5000, 200);
const int kOpenItems = qor::bench::sized(2000, 100);

// A project folder named `name` holding `items` text files, listed in its
// project file; its path id.
int16_t project_folder(const std::string &root, const std::string &name, int items) {
    const std::string folder = root + "/" + name;
    // Google Benchmark may call a benchmark function several times while it settles the iteration
    // count, so this has to work on a folder that is already there: create_directories accepts it
    // and the streams overwrite the files.
    fs::create_directories(folder + "/data");
    std::string document = "{ \"name\" : \"" + name + "\", \"readonly\" : 0, \"contents\" : { "
                           "\"data\" : { ";
    for (int i = 0; i < items; ++i) {
        const std::string file = "Item_" + std::to_string(i) + ".txt";
        std::ofstream(folder + "/data/" + file) << "x";
        document += (i ? ", \"" : "\"") + file + "\" : { \"kind\" : \"textfile\", \"local\" : 1 }";
    }
    // The stream is a temporary, so the document is written out and closed by the end of this
    // statement, before a caller loads it.
    std::ofstream(folder + "/" + name + ".qorproj") << document << " } } }";
    int16_t id = 0;
    path_frompathname((folder + "/").c_str(), &id, nullptr);
    return id;
}

const std::string &bench_root() {
    // Held by a pointer that is never deleted, so the string still exists when the exit handler
    // asks for it.
    static const std::string *const root = new std::string([] {
        char name[] = "/tmp/qor_project_bench_XXXXXX";
        std::string r = mkdtemp(name) ? fs::canonical(name).string() : std::string("/tmp");
        std::atexit([] { fs::remove_all(bench_root()); });
        return r;
    }());
    return *root;
}

// Each benchmark here calls this first, so any one of them can run alone under a filter.
void prepare() {
    fileformat_init();
    project_init();
}

void BM_ProjectItemAnycaseVsPathCache(benchmark::State &state) {
    prepare();
    const int16_t folder = project_folder(bench_root(), "Search", kSearchItems);
    object *project = project_load("Search.qorproj", folder);
    if (!project) {
        state.SkipWithError("the project did not open");
        return;
    }
    int16_t data = 0;
    path_getpath(folder, "data", &data);
    t_pathcache_fast *cache = pathcache_fast_new(0);
    pathcache_fast_addfolder(cache, data);
    const std::string asked = "ITEM_" + std::to_string(kSearchItems / 2) + ".TXT";
    char name[PATH_CHARS_MAX];
    int16_t path = 0;
    uint32_t type = 0;
    qor::bench::RatioTimer pair(state, 1, "lookup", "pathcache");
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, project);
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            // Copied afresh for both searches, so each starts from ITEM_2500.TXT whatever an
            // earlier call left in the buffer. The file on disk is Item_2500.txt, so only a match
            // that ignores letter case can find it.
            std::strcpy(name, asked.c_str());
            benchmark::DoNotOptimize(locatefile_extended(name, &path, &type, nullptr, 0));
        });
        const double theirs = qor::bench::seconds([&] {
            std::strcpy(name, asked.c_str());
            benchmark::DoNotOptimize(
                pathcache_fast_locatefile(cache, name, &path, &type, nullptr, 0));
        });
        pair.add(ours, theirs);
    }
    eventcontext_end();
    // Asks once more after the timing, because the cache search writes to the same path variable
    // and was the last to do so; what the loop leaves there says nothing about the project. The
    // context has been ended by now, so the project has to be made current again.
    std::strcpy(name, asked.c_str());
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, project);
    const bool found = locatefile_extended(name, &path, &type, nullptr, 0) == 0 && path == data;
    eventcontext_end();
    pathcache_fast_free(cache);
    object_free(project);
    sched_dequeue();
    if (!found)
        state.SkipWithError("the project did not answer its item");
}
BENCHMARK(BM_ProjectItemAnycaseVsPathCache)->UseManualTime();

void BM_LocateNoProjectVsHooksTakenOut(benchmark::State &state) {
    prepare();
    const std::string folder = bench_root() + "/Global";
    fs::create_directories(folder);
    for (int i = 0; i < 100; ++i)
        std::ofstream(folder + "/global_" + std::to_string(i) + ".txt") << "x";
    int16_t id = 0;
    path_frompathname((folder + "/").c_str(), &id, nullptr);
    // The global cache must exist before a folder can be added to it; one built earlier is kept.
    if (!path_getcache())
        path_buildcache();
    pathcache_fast_addfolder(path_getcache(), id);
    char name[PATH_CHARS_MAX];
    int16_t path = 0;
    uint32_t type = 0;
    // References, so that the assignments in the loop reach the live hook tables; current and
    // search are copies of the pointers, kept for putting back.
    auto &paths = qor::paths_hooks();
    auto &locate = qor::locate_hooks();
    const auto current = paths.event_getproject;
    const auto search = locate.project_locatefile;
    qor::bench::RatioTimer pair(state, 1, "lookup", "without_projects");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            std::strcpy(name, "global_57.txt");
            benchmark::DoNotOptimize(locatefile_extended(name, &path, &type, nullptr, 0));
        });
        // Taken out after the first timing and put back before the next pass, outside both
        // lambdas, so the swap is charged to neither side.
        paths.event_getproject = nullptr;
        locate.project_locatefile = nullptr;
        const double theirs = qor::bench::seconds([&] {
            std::strcpy(name, "global_57.txt");
            benchmark::DoNotOptimize(locatefile_extended(name, &path, &type, nullptr, 0));
        });
        paths.event_getproject = current;
        locate.project_locatefile = search;
        pair.add(ours, theirs);
    }
    pathcache_fast_removefolder(path_getcache(), id);
    if (path != id)
        state.SkipWithError("the global search did not answer");
}
BENCHMARK(BM_LocateNoProjectVsHooksTakenOut)->UseManualTime();

void BM_OpenProjectVsReadAndLookups(benchmark::State &state) {
    prepare();
    const int16_t folder = project_folder(bench_root(), "Open", kOpenItems);
    int16_t data = 0;
    path_getpath(folder, "data", &data);
    t_pathcache_fast *cache = pathcache_fast_new(0);
    pathcache_fast_addfolder(cache, data);
    qor::bench::RatioTimer pair(state, kOpenItems, "item", "read_and_lookups");
    // Once a load has failed this stays false, so a later success cannot hide it.
    bool opened = true;
    for (auto _ : state) {
        object *project = nullptr;
        const double ours = qor::bench::seconds([&] {
            project = project_load("Open.qorproj", folder);
        });
        opened = opened && project;
        // Closing the project stays out of the timing, which is why the pointer is declared
        // outside the lambda that loads it.
        object_free(project);
        sched_dequeue();
        const double theirs = qor::bench::seconds([&] {
            dictionary *d = nullptr;
            dictionary_read("Open.qorproj", folder, &d);
            char name[PATH_CHARS_MAX];
            int16_t path = 0;
            uint32_t type = 0;
            for (int i = 0; i < kOpenItems; ++i) {
                std::snprintf(name, sizeof name, "Item_%d.txt", i);
                benchmark::DoNotOptimize(
                    pathcache_fast_locatefile(cache, name, &path, &type, nullptr, 0));
            }
            object_free(d);
        });
        pair.add(ours, theirs);
    }
    pathcache_fast_free(cache);
    if (!opened)
        state.SkipWithError("the project did not open");
}
BENCHMARK(BM_OpenProjectVsReadAndLookups)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
