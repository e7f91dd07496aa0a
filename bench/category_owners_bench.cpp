// The browser model and the category owners, each against a baseline in
// the same run: a model evaluation of 10,000 image rows (the image owner's
// statement, filter and result dictionaries) against stepping the same
// statement through SQLite with every column read and nothing built (at
// most 4 times; freeing the results before them, which the model leaves
// to the main queue after its notice, is counted apart); and the membership of one file in 200 collection
// testers against std::unordered_set look-ups of the same names (at most
// 2 times); and the collections owner's search of a 5,000-entry file list,
// its members' kinds found with one statement, against one statement a
// member.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "browser/index/content_index.h"
#include "bench/bench_index.h"
#include "browser/index/qordb.h"
#include "browser/model/browser_model.h"
#include "browser/owners/category_registry.h"
#include "browser/owners/collection_testers.h"
#include "browser/collections/collections.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/scheduler.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// An index holding `rows` image rows in a fresh folder.
struct ImageIndex {
    // Stays empty when the folder cannot be made, so users test ok rather than this.
    std::string folder;
    bool ok = false;

    explicit ImageIndex(int rows) {
        // mkdtemp writes the chosen letters over the six X's, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/qor_owners_bench_XXXXXX";
        if (!mkdtemp(dir))
            return;
        folder = dir;
        // Only the file name is bound for each row; folder, kind and status are constants in the
        // statement, so the rows differ by name alone.
        ok = qor::bench::fill_index(folder, rows,
                                    "INSERT INTO _things (_filename, _path, _kind, _status)"
                                    " VALUES (?1, '/u/pictures', 'imagefile', '')",
                                    [](sqlite3_stmt *insert, int i) {
                                        const std::string name = "picture" + std::to_string(i) + ".benchpng";
                                        // The name dies when this callback returns, so SQLite is
                                        // told to take its own copy.
                                        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
                                    });
    }
    ~ImageIndex() { qor::bench::drop_index(folder); }
};

using query_fn = void (*)(object *, symbol *, dictionary *, const categoryowner_statement **);

// Sends one query to the model, asks the image owner for the statement behind the same query, then
// times evaluating the model against stepping that statement in each iteration. Both sides read
// the index that ImageIndex has just filled.
void BM_ModelImageRows(benchmark::State &state) {
    const int rows = qor::bench::sized(10000, 500);
    ImageIndex index(rows);
    if (!index.ok) {
        state.SkipWithError("no index");
        return;
    }
    fileformat_add(gensym(".benchpng"), gensym("QBPN"), 2, nullptr, gensym(""));
    browsercategories_initclass();
    object *model = browsermodel_new();
    dictionary *q = dictionary_new();
    dictionary_appendsym(q, gensym("category"), gensym("browser_images"));
    dictionary_appendsym(q, gensym("text"), gensym(""));
    dictionary_appendsym(q, gensym("classnamespace"), gensym("bench"));
    object_method(model, gensym("query"), q);
    object_free(q);
    // The baseline's SQL comes from the owner itself, with the same category, namespace and empty
    // text as the model's query, so the two sides cannot drift apart when the owner's statement
    // changes.
    object *owner = categoryowner_lookup(gensym("browser_images"), gensym("bench"));
    const categoryowner_statement *sql = nullptr;
    reinterpret_cast<query_fn>(object_getmethod(owner, gensym("query")))(owner, gensym(""), nullptr, &sql);
    // Copied, so the loop does not depend on how long the owner keeps its statement.
    const std::string text = sql->text;
    sqlite3 *db = nullptr;
    // A read-only connection of its own, so the baseline steps the statement without going through
    // the index's connection.
    sqlite3_open_v2(qor::index::path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    qor::bench::RatioTimer timer(state, rows, "row", "sqlite");
    long kept = 0;
    double released = 0;
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] { browsermodel_evaluate(model); });
        // The results before these are freed from the main queue after the
        // notice: timed apart, as a person no longer waits for them.
        released += qor::bench::seconds([] {
            // Up to four queue entries are run by hand, since no event loop runs between
            // iterations to do it.
            for (int i = 0; i < 4; i++)
                sched_dequeue();
        });
        qlong n = 0;
        atom *av = nullptr;
        // Reading the count is outside both timed parts.
        dictionary_getatoms(browsermodel_results(model), gensym("results"), &n, &av);
        kept = long(n);
        long read = 0;
        // Preparing and finalizing are timed along with the stepping, so this is the whole cost of
        // asking SQLite directly.
        const double theirs = qor::bench::seconds([&] {
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, text.c_str(), -1, &stmt, nullptr);
            // An error ends this loop just as the last row does, and a failed prepare leaves stmt
            // null and reads nothing. Either way the count falls short and the comparison below
            // reports it.
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                // Each column is fetched as text, so SQLite has to produce the values, and
                // DoNotOptimize keeps the unused results from being dropped.
                for (int c = 0; c < sqlite3_column_count(stmt); c++)
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                read++;
            }
            sqlite3_finalize(stmt);
        });
        // A ratio means something only if both sides handled the same rows: a row lost by the
        // model's filter would make its work look cheaper.
        if (read != kept)
            state.SkipWithError("the two answered different rows");
        timer.add(ours, theirs);
    }
    state.counters["rows"] = double(kept);
    // Seconds over all iterations become nanoseconds for one row: 0.02 s over 10 iterations of
    // 10,000 rows is 2e7 ns / 100,000, or 200 ns.
    state.counters["release_ns_per_row"] = released * 1e9 / (double(state.iterations()) * rows);
    sqlite3_close(db);
    object_free(model);
}
// The iteration count is fixed because only the manual time counts towards it, while each
// iteration also runs the baseline and the release.
BENCHMARK(BM_ModelImageRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(10, 1));

// 200 collections of 50 files each, one in ten holding the file looked up.
std::vector<std::vector<std::string>> *g_collections = nullptr;

// Stands in for a collection object. The object header has to stay the first member, because
// pointers are cast between object and BenchCollection both ways; index picks the entry of
// g_collections.
struct BenchCollection {
    object ob;
    long index;
};

qorclass *collection_class() {
    // The static initializer registers the class once, on the first call; later calls return the
    // same class.
    static qorclass *c = [] {
        auto getname = [](BenchCollection *x) -> void * {
            // Gives the same name that getallnames lists for this index, so a collection found by
            // name answers with that name.
            return gensym(("collection" + std::to_string(x->index)).c_str());
        };
        qorclass *k = class_new("owners_bench_collection", nullptr, nullptr, sizeof(BenchCollection), nullptr, 0);
        // The plus sign turns the lambda, which captures nothing, into a plain function pointer
        // that can be cast to a method.
        class_addmethod(k, qor::as_method(+getname), "getname", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Replaces the calls through which the owners reach collections with ones serving 200 made-up
// collections, times the membership test against hash sets of the same names, then puts the real
// calls back.
void BM_CollectionMembership(benchmark::State &state) {
    constexpr int kCollections = 200;
    std::vector<std::vector<std::string>> collections(kCollections);
    for (int c = 0; c < kCollections; c++) {
        // No file is in two collections: collection 3 holds file150.wav to file199.wav.
        for (int f = 0; f < 50; f++)
            collections[size_t(c)].push_back("file" + std::to_string(c * 50 + f) + ".wav");
        // Collections 0, 10, 20 and so on to 190 also hold the wanted file, so a look-up should
        // find 20 of the 200.
        if (c % 10 == 0)
            collections[size_t(c)].push_back("wanted.wav");
    }
    // The lambdas below capture nothing and reach the local vector through this pointer, so it is
    // set before any of them can run.
    g_collections = &collections;
    // A copy, while calls below is a reference to the live table; assigning the copy back at the
    // end undoes all three replacements.
    qor::owners::CollectionCalls saved = qor::owners::collection_calls();
    qor::owners::CollectionCalls &calls = qor::owners::collection_calls();
    calls.getallnames = [](qlong, std::vector<symbol *> &names) {
        for (size_t c = 0; c < g_collections->size(); c++)
            names.push_back(gensym(("collection" + std::to_string(c)).c_str()));
        return true;
    };
    calls.findnamed = [](symbol *name, qlong) -> object * {
        auto *x = static_cast<BenchCollection *>(object_alloc(collection_class()));
        // Skips the ten letters of "collection", so "collection37" gives 37. The names made in
        // getallnames must keep that prefix length.
        x->index = std::atol(name->name + 10);
        return &x->ob;
    };
    // Builds a new dictionary on each call, with the file names as keys; the value 1 only fills
    // the entry.
    calls.maketestdictionary = [](object *c) {
        dictionary *d = dictionary_new();
        for (const auto &f : (*g_collections)[size_t(reinterpret_cast<BenchCollection *>(c)->index)])
            dictionary_appendlong(d, gensym(f.c_str()), 1);
        return d;
    };
    // Comes after the calls are replaced, so that the owners set up their collections from the
    // made-up ones.
    categoryowner_reinitializecollections();
    std::vector<std::unordered_set<std::string>> sets;
    for (const auto &c : collections)
        sets.emplace_back(c.begin(), c.end());
    const int lookups = qor::bench::sized(20000, 200);
    // The cost is given for one tester, not one look-up: 20,000 look-ups of 200 collections count
    // as 4,000,000.
    qor::bench::RatioTimer timer(state, double(lookups) * kCollections, "tester", "unordered_set");
    size_t found = 0, expected = 0;
    for (auto _ : state) {
        std::vector<symbol *> list;
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < lookups; i++) {
                // Clearing keeps the capacity, so after the first round neither side pays for
                // growing its list. The last look-up's answer is left for the count below.
                list.clear();
                categoryowner_testcollectionmembership(nullptr, gensym("wanted.wav"), list);
            }
        });
        found = list.size();
        std::vector<size_t> names;
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < lookups; i++) {
                names.clear();
                // Built anew for each look-up, as the other side calls gensym anew each time.
                const std::string file = "wanted.wav";
                for (size_t c = 0; c < sets.size(); c++)
                    if (sets[c].count(file))
                        names.push_back(c);
            }
        });
        expected = names.size();
        benchmark::DoNotOptimize(names.data());
        timer.add(ours, theirs);
    }
    // Compares how many collections the last look-ups found, not which ones.
    if (found != expected)
        state.SkipWithError("the two found different collections");
    state.counters["holding"] = double(found);
    // Restored before the owners are set up again, so that they go back to the real collections.
    calls = saved;
    categoryowner_reinitializecollections();
}
BENCHMARK(BM_CollectionMembership)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(10, 1));

} // namespace

// The collections owner's search of a 5,000-entry file list, which finds
// the members' kinds with one statement, against one indexed statement
// per member, as a search that asked the index name by name would run.
void BM_CollectionKinds(benchmark::State &state) {
    const int entries = qor::bench::sized(5000, 200);
    char dir[] = "/tmp/qor_collection_kinds_XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no folder");
        return;
    }
    const std::string folder = dir;
    const char *home = std::getenv("HOME");
    // Copied before setenv, which may invalidate the text getenv returned; afterwards home serves
    // only to tell whether the variable was set.
    const std::string saved_home = home ? home : "";
    // The home folder is switched before the collection classes are set up, so the search meets
    // this collection and not the user's own.
    setenv("HOME", folder.c_str(), 1);
    const std::string collections = folder + "/Documents/" + path_userqorfoldername() + "/collections";
    std::filesystem::create_directories(collections);
    std::vector<std::string> names;
    std::string json = R"({"name": "Big", "type": "filelist", "contents": [)";
    for (int i = 0; i < entries; i++) {
        names.push_back("member" + std::to_string(i) + ".wav");
        // The comma goes before each name but the first, which keeps the list valid JSON without
        // trimming its end.
        json += (i ? ", \"" : "\"") + names.back() + "\"";
    }
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anything reads it.
    std::ofstream(collections + "/Big.qorcoll") << json << "]}";
    // Twice as many rows as members: the members and as many others.
    const bool filled = qor::bench::fill_index(folder, 2 * entries,
                                               "INSERT INTO _things (_filename, _path, _kind, _status)"
                                               " VALUES (?1, '/u/sounds', 'audiofile', '')",
                                               [](sqlite3_stmt *insert, int i) {
                                                   // Rows 6 and 7 become member3.wav and other3.wav, so
                                                   // each member has one row and the others are rows
                                                   // the search must pass over.
                                                   const std::string name = (i % 2 ? "other" : "member") +
                                                                            std::to_string(i / 2) + ".wav";
                                                   sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
                                               });
    collection_initclass();
    browsercategories_initclass();
    object *owner = categoryowner_lookup(gensym("browsecollections"), gensym("bench"));
    if (!filled || !owner) {
        state.SkipWithError("no index or owner");
        qor::bench::drop_index(folder);
        return;
    }
    object_method(owner, gensym("finalize"));
    dictionary *extra = dictionary_new();
    // Names the collection to search, matching the "name" written in the file.
    dictionary_appendsym(extra, gensym("category"), gensym("Big"));
    auto query = reinterpret_cast<query_fn>(object_getmethod(owner, gensym("query")));
    using results_fn = void (*)(object *, qlong *, qlong *);
    auto results = reinterpret_cast<results_fn>(object_getmethod(owner, gensym("results")));
    qor::bench::RatioTimer timer(state, entries, "member", "statement_each");
    qlong found = 0, kinded = 0;
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            const categoryowner_statement *sql = nullptr;
            query(owner, gensym(""), extra, &sql);
        });
        qlong fields = 0;
        // Asks for the member count outside the timed part; only the query itself is measured.
        results(owner, &found, &fields);
        // Reset for each iteration, so the check after the loop sees one pass and not the sum of
        // them.
        kinded = 0;
        const double theirs = qor::bench::seconds([&] {
            for (const std::string &name : names) {
                object *result = nullptr;
                // A member counts once its query succeeds and yields at least one record, whatever
                // the kind.
                if (qor::index::query_bound(&result,
                                            "SELECT DISTINCT _kind FROM _things WHERE _filename = ? COLLATE NOCASE",
                                            {qor::db::BoundValue::of(name)}) == QERR_NONE &&
                    result && db_result_nextrecord(result))
                    kinded++;
                // Tested apart from the return code, so a result is freed whichever part of the
                // condition failed.
                if (result)
                    object_free(result);
            }
        });
        timer.add(ours, theirs);
    }
    // Each member has a row in the index, so both counts must equal the number of entries.
    if (found != entries || kinded != entries)
        state.SkipWithError("the two found different members");
    state.counters["members"] = double(found);
    object_free(extra);
    object_method(owner, gensym("close"));
    qor::bench::drop_index(folder);
    if (home)
        setenv("HOME", saved_home.c_str(), 1);
}
BENCHMARK(BM_CollectionKinds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(5, 1));
