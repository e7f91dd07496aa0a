// Comparing a device's collective with the disk, in one run: "initmerge"
// over 2,000 entries whose files lie on the search path against the
// search (without collectives, which hold the same names), date and
// size calls for the same names alone.
#include "projects/collectives/collective_merge.h"
#include "projects/collectives/collective_writer.h"

#include "files/search/path_cache.h"

#include "qor/locatefile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/sysmem.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qor::bench::seconds;

const int kMergeEntries = qor::bench::sized(2000, 50);
constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');

// Allocated and left alive on purpose: the exit handler registered during its construction still
// reads the name when the process ends.
const std::string &merge_root() {
    static const std::string *const root = new std::string([] {
        char name[] = "/tmp/qor_merge_bench_XXXXXX";
        std::string r = mkdtemp(name) ? fs::canonical(name).string() : std::string("/tmp");
        std::atexit([] { fs::remove_all(merge_root()); });
        return r;
    }());
    return *root;
}

// An empty name gives the root itself, which is where the collective is written, beside the Disk
// folder.
int16_t merge_folder(const std::string &name) {
    fs::create_directories(merge_root() + "/" + name);
    int16_t path = 0;
    path_frompathname((merge_root() + "/" + name + "/").c_str(), &path, nullptr);
    return path;
}

std::string stored_name(int i) { return "part " + std::to_string(i) + ".txt"; }

// The collective, and the same names on disk in a folder the search
// looks in; half of them differ from the stored bytes.
object *device_collective() {
    static object *open = [] {
        const int16_t disk = merge_folder("Disk");
        // Each temporary stream closes at the end of its statement, so the file is complete at
        // once. Odd entries hold the same four bytes as the collective; even ones hold "other",
        // which differs in length too.
        for (int i = 0; i < kMergeEntries; i++)
            std::ofstream(merge_root() + "/Disk/" + stored_name(i)) << (i % 2 ? "same" : "other");
        // The cache is built only when there is none yet. The Disk folder joins the search path
        // after that, with its files already in place.
        if (!path_getcache())
            path_buildcache();
        path_build(path_searchlist(), disk, 0);
        object *w = nullptr;
        if (xpcoll_beginwrite("device.wqf", merge_folder(""), &w) != 0)
            std::abort();
        handle h = sysmem_newhandle(4);
        // Four bytes without the terminating null, to equal what the stream wrote for the odd
        // files.
        std::memcpy(*h, "same", 4);
        for (int i = 0; i < kMergeEntries; i++)
            xpcoll_addhandle(w, h, stored_name(i).c_str(), kText, 0, 0, 0, 0);
        sysmem_freehandle(h);
        xpcoll_endwrite(w);
        object_free(w);
        object *c = xpcoll_open("device.wqf", merge_folder(""), FOURCC('w', 'q', '@', 'c'), 0, 0,
                                0, nullptr);
        if (!c)
            std::abort();
        xpcoll_reference(c);
        return c;
    }();
    return open;
}

void BM_CollectiveInitMerge(benchmark::State &state) {
    object *c = device_collective();
    std::vector<std::string> names;
    // The names are made ahead, so building strings is not counted in the baseline.
    for (int i = 0; i < kMergeEntries; i++)
        names.push_back(stored_name(i));
    qor::bench::RatioTimer pair(state, double(names.size()), "entry", "locate_date_size");
    for (auto _ : state) {
        // Runs again and again on the same open collective, so each call has to start its actions
        // afresh: the check below expects exactly kMergeEntries of them after every iteration.
        const double ours = seconds([&] { benchmark::DoNotOptimize(xpcoll_initmerge(c, 0)); });
        int found = 0;
        const double theirs = seconds([&] {
            for (const std::string &name : names) {
                char buffer[PATH_CHARS_MAX];
                // The search takes a writable name, so it gets a copy. The date and size calls
                // then use that buffer with the path the search filled in. The longest name, "part
                // 1999.txt", is 13 characters.
                std::strcpy(buffer, name.c_str());
                int16_t path = 0;
                uint32_t type = 0;
                if (locatefile_extended_flags(buffer, &path, &type, &kText, 1,
                                               LOCATEFILE_NO_COLLECTIVES) != 0)
                    continue;
                uint64_t date = 0, size = 0;
                path_getfilemoddate(buffer, path, &date);
                path_getfilesize(buffer, path, &size);
                // Adds one only when both date and size are nonzero. The files hold four or five
                // bytes, so a zero means that a call gave no answer.
                found += date && size;
            }
        });
        // Action 2 is expected for all entries, those with equal bytes as well as those that
        // differ, and the baseline must have located as many files. Otherwise the two times would
        // cover different work.
        if (xpcoll_nummergeaction(c, 2) != kMergeEntries || found != kMergeEntries)
            state.SkipWithError("the comparison found other files");
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_CollectiveInitMerge)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
