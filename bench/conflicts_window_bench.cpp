// The conflict window brought up to date, in one run: "refreshconflicts"
// filling an empty table with 1,000 conflicts against adding the same
// 1,000 rows to that table's data view directly.
#include "projects/collectives/collective_merge.h"
#include "projects/collectives/collective_writer.h"
#include "projects/conflicts/conflicts_window.h"

#include "files/search/path_cache.h"

#include "qor/attr.h"
#include "qor/jdataview.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/sysmem.h"

#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const int kConflicts = qor::bench::sized(1000, 20);
constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');

// The string outlives the static objects on purpose, since the exit handler registered while it is
// built reads it at the very end.
const std::string &conflict_root() {
    static const std::string *const root = new std::string([] {
        char name[] = "/tmp/qor_conflicts_bench_XXXXXX";
        std::string r = mkdtemp(name) ? fs::canonical(name).string() : std::string("/tmp");
        std::atexit([] { fs::remove_all(conflict_root()); });
        return r;
    }());
    return *root;
}

int16_t conflict_folder(const std::string &name) {
    fs::create_directories(conflict_root() + "/" + name);
    int16_t path = 0;
    path_frompathname((conflict_root() + "/" + name + "/").c_str(), &path, nullptr);
    return path;
}

// A device's collective whose every entry differs from its file on disk.
object *conflicting_collective() {
    // Unlike a static scene, this is built anew on each call: the disk files are rewritten and
    // device.wqf is begun again. "disk" has four bytes and "device" six, so each pair differs in
    // size as well as content.
    const int16_t disk = conflict_folder("Disk");
    auto name = [](int i) { return "part " + std::to_string(i) + ".txt"; };
    for (int i = 0; i < kConflicts; i++)
        std::ofstream(conflict_root() + "/Disk/" + name(i)) << "disk";
    if (!path_getcache())
        path_buildcache();
    path_build(path_searchlist(), disk, 0);
    object *w = nullptr;
    if (xpcoll_beginwrite("device.wqf", conflict_folder(""), &w) != 0)
        std::abort();
    handle h = sysmem_newhandle(6);
    std::memcpy(*h, "device", 6);
    for (int i = 0; i < kConflicts; i++)
        xpcoll_addhandle(w, h, name(i).c_str(), kText, 0, 0, 0, 0);
    sysmem_freehandle(h);
    xpcoll_endwrite(w);
    object_free(w);
    object *c = xpcoll_open("device.wqf", conflict_folder(""), FOURCC('w', 'q', '@', 'c'), 0, 0, 0, nullptr);
    if (!c)
        std::abort();
    // The caller owns this reference and gives it back with xpcoll_dereference at the end of the
    // benchmark.
    xpcoll_reference(c);
    // The comparison runs here, untimed, so the conflicts are known before the window is shown and
    // the benchmark measures the filling of the table alone.
    xpcoll_initmerge(c, 0);
    return c;
}

void BM_ConflictWindowRefresh(benchmark::State &state) {
    object *c = conflicting_collective();
    object *patcher = qor::bench::new_patcher();
    // resolveconflicts_show is given nothing but the patcher, so the collective has to be attached
    // to it beforehand.
    object_attr_setobj(patcher, gensym("collective"), c);
    resolveconflicts_show(patcher);
    qor::conflicts::Window *w = qor::conflicts::window_of(patcher);
    auto *viewer = w ? reinterpret_cast<qor::conflicts::Viewer *>(w->viewer) : nullptr;
    // The tests run in this order because a missing window leaves viewer null, and dv can be read
    // only after that is ruled out. The count makes sure the scene has one conflict for each
    // entry.
    if (!viewer || !viewer->dv || xpcoll_numconflicts(c) != kConflicts) {
        state.SkipWithError("no conflict window");
        return;
    }
    t_jdataview *dv = viewer->dv;
    std::vector<t_rowref> rows;
    // Row references are plain numbers cast to pointers. They start at 1 so that none of them is
    // null.
    for (intptr_t r = 1; r <= kConflicts; r++)
        rows.push_back(reinterpret_cast<t_rowref>(r));
    qor::bench::RatioTimer timer(state, double(kConflicts), "row", "addrows");
    bool ours_first = true;
    for (auto _ : state) {
        // The table is emptied before the clock starts, here and in theirs, so both sides fill an
        // empty view and neither pays for removing the other's rows.
        auto ours = [&] {
            jdataview_clear(dv);
            return qor::bench::seconds([&] { object_method(&w->ob, gensym("refreshconflicts")); });
        };
        auto theirs = [&] {
            jdataview_clear(dv);
            return qor::bench::seconds([&] { jdataview_addrows(dv, qlong(rows.size()), rows.data()); });
        };
        double a = 0, b = 0;
        // The sides take turns at going first, so that neither always runs on what the other has
        // just left in memory.
        if (ours_first) {
            a = ours();
            b = theirs();
        } else {
            b = theirs();
            a = ours();
        }
        ours_first = !ours_first;
        // Sees the rows of whichever side ran second: the direct adding in the first iteration,
        // the window's refresh in the next, and so on in turn.
        if (jdataview_getnumrows(dv) != kConflicts)
            state.SkipWithError("the table lost rows");
        timer.add(a, b);
    }
    // The patcher has the collective as an attribute, so it goes first and the benchmark's own
    // reference is dropped after it.
    object_free(patcher);
    xpcoll_dereference(c);
}
BENCHMARK(BM_ConflictWindowRefresh)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
