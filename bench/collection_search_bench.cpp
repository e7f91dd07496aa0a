// A full search with a "collection:" term naming a list of 10,000 files,
// against the same search without it, on a 100,000-row index in the same
// run: the list is one bound array, so the term may cost at most twice
// the plain search, reading the collection's file included.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "browser/collections/collections.h"
#include "browser/index/content_index.h"
#include "bench/bench_index.h"

#include "qor/db.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// A home of its own holding the user's collection, and the index.
struct CollectionIndex {
    std::string folder;
    // The caller's HOME, kept so that the destructor can put it back; it stays empty when the
    // variable was not set.
    std::optional<std::string> saved_home;
    // Turns true only through fill_index, so a failed mkdtemp leaves it false and the benchmark
    // reports the index as missing.
    bool ok = false;

    CollectionIndex(int rows, int listed) {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char dir[] = "/tmp/qor_collection_bench_XXXXXX";
        if (!mkdtemp(dir))
            return;
        folder = dir;
        // Copied into a string before setenv runs, since the pointer from getenv may no longer be
        // valid once the variable changes.
        if (const char *home = std::getenv("HOME"))
            saved_home = home;
        setenv("HOME", folder.c_str(), 1);
        const std::string user =
            folder + "/Documents/" + path_userqorfoldername() + "/collections";
        std::filesystem::create_directories(user);
        std::ofstream out(user + "/Big.qorcoll");
        out << R"({"name": "Big", "type": "filelist", "contents": [)";
        // Spreads the listed names evenly over the rows: 100,000 / 10,000 gives a step of 10, so
        // the list holds file0.png, file10.png and so on up to file99990.png. listed must be above
        // zero and no larger than rows, or the step fails or repeats one name.
        for (int i = 0; i < listed; i++)
            out << (i ? ", " : "") << "\"file" << i * (rows / listed) << ".png\"";
        out << "]}";
        // Flushes the JSON to disk now, because the searches read this file while out is still in
        // scope.
        out.close();
        collection_initclass();
        ok = qor::bench::fill_index(
            folder, rows,
            "INSERT INTO _things (_filename, _path, _kind, _status, _name, _added)"
            " VALUES (?1, '/u/media', ?2, '', ?1, '2020-01-01 00:00:00')",
            [](sqlite3_stmt *insert, int i) {
                const std::string name = "file" + std::to_string(i) + ".png";
                // name dies when this call returns, so SQLite must take its own copy; the kind
                // below is a literal and can be bound in place. ?1 fills both _filename and _name,
                // which is why two binds serve three columns.
                sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, i % 2 ? "imagefile" : "textfile", -1, SQLITE_STATIC);
            });
    }
    ~CollectionIndex() {
        if (saved_home)
            setenv("HOME", saved_home->c_str(), 1);
        qor::bench::drop_index(folder);
    }
};

// Counts the atoms under "sqlresult". A failed search and one without results both give 0, which
// the benchmark treats as an error.
qlong rows_of(const char *search) {
    dictionary *answer = dictionary_new();
    qlong argc = 0;
    atom *argv = nullptr;
    if (unibrowser_search_dosearch(search, answer) == QERR_NONE)
        dictionary_getatoms(answer, gensym("sqlresult"), &argc, &argv);
    object_free(answer);
    return argc;
}

void BM_CollectionTermSearch(benchmark::State &state) {
    CollectionIndex index(qor::bench::sized(100000, 2000), qor::bench::sized(10000, 200));
    if (!index.ok) {
        state.SkipWithError("no index");
        return;
    }
    qor::bench::RatioTimer timer(state, 1, "search", "plain");
    qlong listed = 0, plain = 0;
    for (auto _ : state) {
        // Rows such as file120.png, whose number starts with 12 and is a multiple of ten, are in
        // the list as well, so both searches have something to find.
        const double ours = qor::bench::seconds([&] { listed = rows_of("collection:Big file12"); });
        const double theirs = qor::bench::seconds([&] { plain = rows_of("file12"); });
        timer.add(ours, theirs);
    }
    // An empty answer would come back quickly and make the ratio meaningless. The counts are those
    // of the last iteration.
    if (listed == 0 || plain == 0)
        state.SkipWithError("a search answered no rows");
    state.counters["rows_listed"] = double(listed);
    state.counters["rows_plain"] = double(plain);
}
BENCHMARK(BM_CollectionTermSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(10, 1));

} // namespace
