// A dependency list's second refresh against its first, in one run: a
// patcher of 300 boxes that report, between them, 30 abstraction files
// that do not change. The first refresh loads and walks each file once;
// a later one finds every date unchanged and copies the results instead.
#include "files/files_entries.h"
#include "projects/dependencies/dependency_list.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/fileformat.h"
#include "qor/fileusage.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "support/object_box.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using qor::bench::seconds;

// Writes small abstraction files, each naming a data file, and fills a patcher with boxes that
// report those abstractions as used. Each pass then builds a dependency list from the patcher,
// which is the first refresh, and refreshes it once more. A box's number comes from its text, is
// kept by user_new and turned into a file name by user_fileusage. The default path points at the
// files' folder while this runs, so that bare names can be found.
const int kBoxes = qor::bench::sized(300, 30);
const int kFiles = qor::bench::sized(30, 3);

struct User {
    object ob;
    qlong file;
};
// Shared with user_new, which allocates from it, so it must be set before a box is made. The null
// test in the benchmark keeps the class from being registered twice.
qorclass *g_user = nullptr;

// Number 4 reports "bench_abs4.qorpat". The name must match the files the benchmark writes, or the
// list would not find them.
void user_fileusage(User *x, binbuf *b) {
    const std::string name = "bench_abs" + std::to_string(x->file) + ".qorpat";
    fileusage_addfilename(b, 0, gensym(name.c_str()));
}

// Without an argument the box falls back to file 0. A failed allocation is passed on as null.
void *user_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<User *>(object_alloc(g_user));
    if (x)
        x->file = argc > 0 ? atom_getlong(argv) : 0;
    return x;
}

// An abstraction with a few boxes and a declared dependency of its own.
std::string abstraction(int i) {
    std::string boxes;
    for (int k = 0; k < 8; k++)
        boxes += std::string(k ? ", " : "") + "{ \"box\" : { \"maxclass\" : \"newobj\", \"text\" : \"t b\", " +
                 "\"id\" : \"obj-" + std::to_string(k) + "\", \"patching_rect\" : [ 10.0, " +
                 std::to_string(30 * k) + ".0, 40.0, 22.0 ], \"numinlets\" : 1, \"numoutlets\" : 2 } }";
    return "{ \"patcher\" : { \"rect\" : [ 0.0, 0.0, 200.0, 300.0 ], \"boxes\" : [ " + boxes +
           " ], \"lines\" : [ ], \"dependencies\" : [ { \"name\" : \"bench_data" + std::to_string(i) +
           ".txt\", \"type\" : \"TEXT\" } ] } }";
}

void BM_DependencyListRefresh(benchmark::State &state) {
    fileformat_init();
    if (!g_user) {
        g_user = class_new("bench_dependency_user", qor::as_method(user_new), nullptr,
                           sizeof(User), nullptr, ATOM_GIMME, 0);
        class_addmethod(g_user, qor::as_method(user_fileusage), "fileusage", ATOM_CANT, 0);
        class_register(gensym("box"), g_user);
    }
    char name[] = "/tmp/qor_dependency_bench_XXXXXX";
    const std::string root = mkdtemp(name) ? fs::canonical(name).string() : std::string("/tmp");
    for (int i = 0; i < kFiles; i++) {
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before a list reads it. The files are not rewritten during the loop, which
        // keeps their dates unchanged.
        std::ofstream(root + "/bench_abs" + std::to_string(i) + ".qorpat") << abstraction(i);
        std::ofstream(root + "/bench_data" + std::to_string(i) + ".txt") << "data";
    }
    int16_t folder = 0;
    path_frompathname((root + "/").c_str(), &folder, nullptr);
    // The default path is state of the whole process, so the old value is kept here and put back
    // after the loop.
    const int16_t saved = path_getdefault();
    path_setdefault(folder, 0);
    object *p = qor::bench::new_patcher();
    // The remainder spreads the boxes over the files: with 30 files, box 34 gets the text
    // "bench_dependency_user 4". At full size ten boxes report each file.
    for (int i = 0; i < kBoxes; i++)
        qor::test::make_object_box(p, ("bench_dependency_user " + std::to_string(i % kFiles)).c_str());
    qor::bench::RatioTimer pair(state, 1, "refresh", "first_refresh");
    for (auto _ : state) {
        object *list = nullptr;
        // A new list for each pass, since only a list with no earlier results has a first refresh
        // to time.
        const double first = seconds([&] { list = dependencylist_new(p); });
        const double second = seconds([&] { dependencylist_refresh(list); });
        // Each file counts once however many boxes report it: 30 abstractions and their 30 data
        // files make 60 entries, not 300. After an error the rest of this pass still runs, so the
        // list is freed.
        if (dependencylist_getsize(list) != 2 * kFiles)
            state.SkipWithError("the list is not what the patcher uses");
        object_free(list);
        // The later refresh is the measured side and the first is the baseline, so a ratio below 1
        // means that reusing results pays off.
        pair.add(second, first);
    }
    object_free(p);
    path_setdefault(saved, 0);
    fs::remove_all(root);
}
BENCHMARK(BM_DependencyListRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(10, 1));

} // namespace
