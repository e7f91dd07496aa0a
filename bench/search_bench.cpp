// The content index and the search language, each against a baseline in
// the same run: building the statement of a 12-term search against
// SQLite's own preparing of its text (at most 0.5 times as long); a full
// search answering 10,000 rows of a 100,000-row index against the same
// statement stepped through SQLite with every column read as text (at
// most 3 times); and reading a 10,000-file folder into the index against
// a plain readdir and stat walk (at most 4 times), with the longest wait
// of a main-thread query during a background scan.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "browser/index/content_index.h"
#include "bench/bench_index.h"
#include "browser/index/index_scan.h"
#include "browser/index/index_schema.h"
#include "browser/index/qordb.h"
#include "browser/search/search_entry.h"
#include "browser/search/search_normalize.h"
#include "browser/search/search_sql.h"
#include "browser/search/search_tokens.h"

#include "qor/backgroundtask.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace qor::search;

// Measures three stages of content search, each beside plain SQLite or directory calls doing
// comparable work. statement_of turns search text into SQL and its bound values; one benchmark
// times that step itself, another uses its result to step the query by hand next to
// unibrowser_search_dosearch. FixtureIndex supplies a temporary index, filled with rows for the
// query benchmark and empty for the folder scan. The scan benchmark first times scanning on its
// own connection, then closes that connection and polls the index while a background task reads
// the same folder.
constexpr const char *kTwelveTerms =
    "kind:picture kind:movie \"night sky\" NOT draft tag:stars OR tag:moon name:sky"
    " before:2030-01-01 after:2000/1/1 text:blue path:/u package:NULL";

// The SQL text and the values for its placeholders, which must stay in placeholder order because
// bind assigns them by position.
struct Statement {
    std::string sql;
    qor::db::BoundValues values;
};

// Runs the search text through tokenizing, normalizing and parsing, in that order. The head is the
// SQL that comes before the generated condition, so callers end it with "WHERE " or "AND ".
Statement statement_of(const char *text, const char *head) {
    TokenList list = unibrowser_search_searchstring_to_tokenlist(text);
    Elements elements;
    normalized(list, elements);
    QueryBuilder b(list, false);
    b.head = head;
    unibrowser_search_parse(b);
    return {b.querystring(), b.values};
}

// SQLite numbers parameters from 1, hence the i + 1. The length is passed explicitly, and
// SQLITE_TRANSIENT makes SQLite take its own copy, so the values need not outlive the call.
void bind(sqlite3_stmt *stmt, const qor::db::BoundValues &values) {
    for (size_t i = 0; i < values.size(); i++)
        sqlite3_bind_text(stmt, int(i) + 1, values[i].text.data(), int(values[i].text.size()),
                          SQLITE_TRANSIENT);
}

void BM_SearchStatementBuild(benchmark::State &state) {
    sqlite3 *db = nullptr;
    std::string error;
    sqlite3_open(":memory:", &db);
    // Preparing resolves table and column names, so the tables must exist first; otherwise the
    // baseline would time a failed prepare instead of a compiled statement.
    qor::index::create_schema(db, error);
    // Built once outside the timing, so the baseline pays only for SQLite's compiling and not for
    // producing the text.
    const Statement built = statement_of(kTwelveTerms, "SELECT _filename FROM _things WHERE ");
    qor::bench::RatioTimer timer(state, 100, "search", "prepare");
    for (auto _ : state) {
        Statement s;
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < 100; i++)
                s = statement_of(kTwelveTerms, "SELECT _filename FROM _things WHERE ");
        });
        benchmark::DoNotOptimize(s.sql.data());
        // Compiles and discards the statement without binding or stepping it, so no query
        // execution enters the baseline.
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < 100; i++) {
                sqlite3_stmt *stmt = nullptr;
                sqlite3_prepare_v2(db, built.sql.c_str(), -1, &stmt, nullptr);
                sqlite3_finalize(stmt);
            }
        });
        timer.add(ours, theirs);
    }
    // Shows how many values the twelve terms turned into bound parameters.
    state.counters["parameters"] = double(built.values.size());
    sqlite3_close(db);
}
BENCHMARK(BM_SearchStatementBuild)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(qor::bench::sized(200, 2));

// An index of `rows` rows, one in ten an image, in a fresh folder.
struct FixtureIndex {
    std::string folder;
    // Stays false when the temporary folder cannot be made, and otherwise takes the result of
    // fill_index; the benchmarks check it before using the index.
    bool ok = false;

    explicit FixtureIndex(int rows) {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char dir[] = "/tmp/qor_search_bench_XXXXXX";
        if (!mkdtemp(dir))
            return;
        folder = dir;
        ok = qor::bench::fill_index(
            folder, rows,
            "INSERT INTO _things (_filename, _path, _kind, _type, _typedesc,"
            " _status, _name, _tags, _desc, _added, _created, _modified)"
            " VALUES (?1, '/u/media', ?2, 'PNG ', 'Image', '', ?1, 'a, b',"
            " 'a file', '2020-01-01 00:00:00', '2020-01-01 00:00:00',"
            " '2020-01-01 00:00:00')",
            [](sqlite3_stmt *insert, int i) {
                // A local string, so it is bound as SQLITE_TRANSIENT; the kind below is a literal
                // that lives as long as the program and can be SQLITE_STATIC.
                const std::string name = "file" + std::to_string(i) + ".png";
                sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
                // Rows 0, 10, 20 and so on become images, so 100,000 rows hold 10,000 of them. The
                // file name and type are alike for all rows; only the kind differs.
                sqlite3_bind_text(insert, 2, i % 10 == 0 ? "imagefile" : "textfile", -1, SQLITE_STATIC);
            });
    }
    ~FixtureIndex() { qor::bench::drop_index(folder); }
};

void BM_SearchFullRows(benchmark::State &state) {
    const int rows = qor::bench::sized(100000, 2000);
    FixtureIndex index(rows);
    if (!index.ok) {
        state.SkipWithError("no index");
        return;
    }
    const Statement s = statement_of(
        "kind:picture",
        "SELECT DISTINCT _filename, _kind, _type, _typedesc, _added, _created, _modified, _tags,"
        " _path, _name, _desc, _package, _icon FROM _things WHERE (_filename IS NOT NULL AND"
        " (_status IS '') AND _kind NOT IN ('folder', 'application')) AND ");
    sqlite3 *db = nullptr;
    sqlite3_open_v2(qor::index::path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Divided by ten because the per-row figure counts rows answered, not rows stored: 10,000 out
    // of 100,000.
    qor::bench::RatioTimer timer(state, rows / 10.0, "row", "sqlite");
    long answered = 0;
    for (auto _ : state) {
        dictionary *answer = dictionary_new();
        const double ours =
            qor::bench::seconds([&] { unibrowser_search_dosearch("kind:picture", answer); });
        qlong argc = 0;
        atom *argv = nullptr;
        // Only the atom count is needed, one atom for each row, and it is taken before the answer
        // is freed.
        dictionary_getatoms(answer, gensym("sqlresult"), &argc, &argv);
        answered = long(argc);
        object_free(answer);
        long read = 0;
        const double theirs = qor::bench::seconds([&] {
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, s.sql.c_str(), -1, &stmt, nullptr);
            bind(stmt, s.values);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                // Every column is fetched as text, so the baseline also pays for reading the
                // values and not just for finding the rows.
                for (int c = 0; c < sqlite3_column_count(stmt); c++)
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                read++;
            }
            sqlite3_finalize(stmt);
        });
        // A ratio means something only if both sides returned equally many rows, so a differing
        // count marks the run as failed.
        if (read != answered)
            state.SkipWithError("the two answered different rows");
        timer.add(ours, theirs);
    }
    state.counters["rows"] = double(answered);
    sqlite3_close(db);
}
BENCHMARK(BM_SearchFullRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(10, 1));

// Goes through the folder twice, first only reading entries, then rewinding and calling stat on
// each name that does not start with a dot. Returns how many stat calls succeeded, or 0 if the
// folder cannot be opened.
long plain_walk(const std::string &folder) {
    DIR *dir = opendir(folder.c_str());
    long n = 0;
    while (dir && readdir(dir)) {
    }
    if (dir)
        rewinddir(dir);
    while (const dirent *e = dir ? readdir(dir) : nullptr) {
        struct stat st {};
        if (e->d_name[0] != '.' && stat((folder + "/" + e->d_name).c_str(), &st) == 0)
            n++;
    }
    if (dir)
        closedir(dir);
    return n;
}

void BM_IndexFolderScan(benchmark::State &state) {
    const int files = qor::bench::sized(10000, 300);
    // No rows to begin with: the index is there for the scan to write into.
    FixtureIndex index(0);
    if (!index.ok) {
        state.SkipWithError("no index");
        return;
    }
    const std::string tree = index.folder + "/tree";
    std::filesystem::create_directories(tree);
    // Even numbers become .png and odd ones .txt, each holding a single byte, so 10,000 files
    // split into 5,000 of each.
    for (int i = 0; i < files; i++)
        std::ofstream(tree + "/f" + std::to_string(i) + (i % 2 ? ".txt" : ".png")) << "x";
    sqlite3 *db = nullptr;
    sqlite3_open(qor::index::path().c_str(), &db);
    // Waits up to ten seconds for a lock held by another connection instead of failing at once
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10000);
    // As the keeper's own scanning connection runs.
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    qor::bench::RatioTimer timer(state, files, "file", "readdir_stat");
    for (auto _ : state) {
        // Removes the previous round's rows outside the timing, so each scan starts without them
        // and does the full work again.
        sqlite3_exec(db, "DELETE FROM _things WHERE _path = 'bench'", nullptr, nullptr, nullptr);
        const double ours = qor::bench::seconds(
            [&] { qor::index::scan_folder(db, {tree, "bench", "", ""}, nullptr); });
        long n = 0;
        const double theirs = qor::bench::seconds([&] { n = plain_walk(tree); });
        benchmark::DoNotOptimize(n);
        timer.add(ours, theirs);
    }
    sqlite3_close(db);
    // The main thread's longest wait for a query while the background task
    // reads the folder again from nothing, against its longest batch.
    qor::index::query_bound(nullptr, "DELETE FROM _things", {});
    int16_t id = 0;
    path_frompathname((tree + "/").c_str(), &id, nullptr);
    qordb_addfolder(id);
    double longest = 0;
    // Queries back to back on this thread until the progress reads -1, keeping the slowest. If the
    // scan has already ended at the first check, the result stays 0.
    while (qordb_getprogress() != -1) {
        longest = std::max(longest, qor::bench::seconds([] {
                               object *r = nullptr;
                               qor::index::query_bound(&r, "SELECT count(*) FROM _things", {});
                               object_free(r);
                           }));
    }
    // The background task must have ended before the fixture's destructor drops the index at the
    // end of this function.
    backgroundtask_join_object(qor::index::scan_owner());
    state.counters["longest_main_wait_ms"] = longest * 1e3;
}
BENCHMARK(BM_IndexFolderScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(5, 1));

} // namespace
