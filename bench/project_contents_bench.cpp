// A project's files on disk against the file layer beneath, in one run:
// organising a 2,000-file project folder where nothing moves against
// listing the same folders; consolidating 1,000 items lying outside the
// project against copying the same files; and the organising passes a
// burst of 500 files written into a watched project folder costs (counted,
// not timed).
#include "files/files_entries.h"
#include "projects/project/project_internal.h"
#include "projects/projects_entries.h"

#include "qor/fileformat.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/project.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Lays out project folders on disk and runs the project calls over them: two benchmarks hand pairs
// of timings to RatioTimer, and the third counts passes while it polls the scheduler itself. The
// first two write their projects with autoorganize at 0 and call the work directly; the burst
// project leaves that key out, since there the sorting has to start by itself. Folder paths are
// turned into ids by id_of, which is what the file and project calls take. Outcomes gather in a
// flag that is reported after the loop.
const int kOrganizeFiles = qor::bench::sized(2000, 100);
const int kConsolidateItems = qor::bench::sized(1000, 50);
const int kBurstFiles = qor::bench::sized(500, 40);

const std::string &bench_root() {
    static const std::string *const root = new std::string([] {
        char name[] = "/tmp/qor_project_contents_bench_XXXXXX";
        std::string r = mkdtemp(name) ? fs::canonical(name).string() : std::string("/tmp");
        std::atexit([] { fs::remove_all(bench_root()); });
        return r;
    }());
    return *root;
}

int16_t id_of(const std::string &folder) {
    int16_t id = 0;
    path_frompathname((folder + "/").c_str(), &id, nullptr);
    return id;
}

void prepare() {
    fileformat_init();
    project_init();
}

// Reads entries until path_foldernextfile answers 0; if the folder did not open, the iterator is
// null and the loop is skipped. DoNotOptimize uses a character of each name, so the compiler has
// to keep the reads.
void list_folder(int16_t folder) {
    t_folder_iterator *it = path_openfolder(folder);
    char name[PATH_FILENAME_MAX];
    uint32_t type = 0;
    while (it && path_foldernextfile(it, &type, name, 0))
        benchmark::DoNotOptimize(name[0]);
    path_closefolder(it);
}

void BM_OrganizeUnmovedVsListing(benchmark::State &state) {
    prepare();
    const std::string folder = bench_root() + "/Sorted";
    fs::create_directories(folder + "/data");
    for (int i = 0; i < kOrganizeFiles; ++i)
        std::ofstream(folder + "/data/file_" + std::to_string(i) + ".txt") << "x";
    std::ofstream(folder + "/Sorted.qorproj") << "{ \"autoorganize\" : 0 }";
    object *project = project_load("Sorted.qorproj", id_of(folder));
    if (!project) {
        state.SkipWithError("the project did not open");
        return;
    }
    auto *x = qor::project::record(project);
    const int16_t root = id_of(folder), data = id_of(folder + "/data");
    qor::bench::RatioTimer pair(state, kOrganizeFiles, "file", "listing");
    bool moved = false;
    for (auto _ : state) {
        // One move in any pass sets the flag for good. A pass that moves files is not the idle
        // case being timed, so the run then ends as an error.
        const double ours = qor::bench::seconds([&] { moved |= qor::project::project_organize(x, true); });
        const double theirs = qor::bench::seconds([&] {
            list_folder(root);
            list_folder(data);
        });
        pair.add(ours, theirs);
    }
    object_free(project);
    sched_dequeue();
    if (moved)
        state.SkipWithError("something moved");
}
BENCHMARK(BM_OrganizeUnmovedVsListing)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ConsolidateOutsideVsCopy(benchmark::State &state) {
    prepare();
    const std::string outside = bench_root() + "/Outside";
    fs::create_directories(outside);
    std::string contents;
    for (int i = 0; i < kConsolidateItems; ++i) {
        const std::string file = "item_" + std::to_string(i) + ".txt";
        std::ofstream(outside + "/" + file) << "some bytes of an item";
        // Each item's bootpath names the Outside folder, so the project lists it under data while
        // the file lies elsewhere. The text is built once, as nothing in Outside changes between
        // passes.
        contents += (i ? ", \"" : "\"") + file +
                    "\" : { \"kind\" : \"textfile\", \"local\" : 1, \"singleton\" : { "
                    "\"bootpath\" : \"" +
                    outside + "\" } }";
    }
    const int16_t from = id_of(outside);
    qor::bench::RatioTimer pair(state, kConsolidateItems, "item", "copyfile");
    bool placed = true;
    for (auto _ : state) {
        const std::string folder = bench_root() + "/Gather";
        // Starting from an empty folder gives every pass the same work, as the one before left its
        // copies in data. The rebuilding is outside the timing, and so is that of Copies further
        // down.
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder + "/Gather.qorproj")
            << "{ \"autoorganize\" : 0, \"contents\" : { \"data\" : { " << contents << " } } }";
        object *project = project_load("Gather.qorproj", id_of(folder));
        const double ours =
            qor::bench::seconds([&] { project_consolidate(project, 1, 0); });
        placed = placed && fs::exists(folder + "/data/item_0.txt");
        object_free(project);
        sched_dequeue();
        const std::string copies = bench_root() + "/Copies";
        fs::remove_all(copies);
        fs::create_directories(copies);
        const int16_t to = id_of(copies);
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < kConsolidateItems; ++i) {
                const std::string file = "item_" + std::to_string(i) + ".txt";
                benchmark::DoNotOptimize(path_copyfile(from, file.c_str(), to, nullptr));
            }
        });
        pair.add(ours, theirs);
    }
    if (!placed)
        state.SkipWithError("the items were not copied in");
}
// The count is fixed because each pass also rebuilds two folders and loads a project untimed, work
// that a run up to a minimum measured time would not take into account.
BENCHMARK(BM_ConsolidateOutsideVsCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Counted: the passes that organising a burst of files takes, as the
// folder watcher's settling clock runs on the real scheduler.
void BM_BurstOfFilesOrganizingPasses(benchmark::State &state) {
    prepare();
    qlong passes = 0;
    bool sorted = true;
    for (auto _ : state) {
        const std::string folder = bench_root() + "/Burst";
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::string items;
        for (int i = 0; i < kBurstFiles; ++i)
            items += (i ? ", \"" : "\"") + std::string("take_") + std::to_string(i) +
                     ".txt\" : { \"kind\" : \"textfile\", \"local\" : 1 }";
        std::ofstream(folder + "/Burst.qorproj")
            << "{ \"contents\" : { \"data\" : { " << items << " } } }";
        object *project = project_load("Burst.qorproj", id_of(folder));
        auto *x = qor::project::record(project);
        // Taken after loading, so that passes made during the load are not counted.
        const qlong before = x->organizepasses;
        const auto start = std::chrono::steady_clock::now();
        // Written to the project's root although the document lists them under data, so each has
        // to be moved. With 500 files the last one to wait for is data/take_499.txt.
        for (int i = 0; i < kBurstFiles; ++i)
            std::ofstream(folder + "/take_" + std::to_string(i) + ".txt") << "x";
        const auto written = std::chrono::steady_clock::now() - start;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        const std::string last = folder + "/data/take_" + std::to_string(kBurstFiles - 1) + ".txt";
        // Polling here gives the settling clock its chance to fire, about every 5 ms, until the
        // last file has arrived or five seconds are up. Without the limit, a burst that was never
        // sorted would hang the run.
        while (!fs::exists(last) && std::chrono::steady_clock::now() < give_up) {
            sched_poll(1);
            sched_dequeue();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Late notices of the moves themselves settle too (the settling
        // clock's real second cannot be shortened, even for the smoke run).
        for (int i = 0; i < qor::bench::sized(300, 20); i++) {
            sched_poll(1);
            sched_dequeue();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A burst that took a second or more to write could settle halfway and be sorted in
        // several passes, so its count would say nothing about a single burst.
        sorted = sorted && fs::exists(last) &&
                 written < std::chrono::seconds(1);
        passes = x->organizepasses - before;
        object_free(project);
        sched_dequeue();
    }
    state.counters["organizing_passes"] = double(passes);
    state.counters["files"] = kBurstFiles;
    if (!sorted)
        state.SkipWithError("the burst was not sorted");
}
BENCHMARK(BM_BurstOfFilesOrganizingPasses)->Iterations(1);

} // namespace
