// The objects owner's first showing, against a baseline in the same run:
// its base queries through the browser model over 50 packages of 60
// objects each (the package list, then every package's tags split into
// labels, sorted and made into tabs) against stepping the same statements
// through SQLite with their values bound and every column read and nothing
// built (at most 2 times).
#include "bench/bench_index.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "browser/categories/objects_owner.h"
#include "browser/model/browser_model.h"
#include "browser/owners/category_registry.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kPackages = 50;

struct ObjectIndex {
    std::string folder;
    bool ok = false;

    explicit ObjectIndex(int objects) {
        char dir[] = "/tmp/qor_objects_bench_XXXXXX";
        if (!mkdtemp(dir))
            return;
        folder = dir;
        ok = qor::bench::fill_index(
            folder, objects,
            "INSERT INTO _things (_filename, _path, _kind, _type, _package, _tags, _name, _status)"
            " VALUES (?1, '/pk', 'object', NULL, ?2, ?3, ?1, '')",
            [](sqlite3_stmt *insert, int i) {
                const std::string package = "Package" + std::to_string(i % kPackages);
                const std::string name = "object" + std::to_string(i);
                const std::string tags = package + " filters, " + package + " tag" + std::to_string(i % 7) +
                                         ", utility" + std::to_string(i % 3);
                sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, package.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 3, tags.c_str(), -1, SQLITE_TRANSIENT);
            });
    }
    ~ObjectIndex() { qor::bench::drop_index(folder); }
};

constexpr const char *kRows = "_status = '' AND _kind = 'object' AND (_type IS NULL OR  _type = 'iLaX')";

// Steps one statement, binding the package when there is one; answers the
// rows read.
long step(sqlite3 *db, const std::string &sql, const std::string *package) {
    sqlite3_stmt *stmt = nullptr;
    long rows = 0;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    if (package)
        sqlite3_bind_text(stmt, 1, package->c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); c++)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        rows++;
    }
    sqlite3_finalize(stmt);
    return rows;
}

void BM_ObjectsOwnerBaseQueries(benchmark::State &state) {
    const int objects = qor::bench::sized(3000, 300);
    ObjectIndex index(objects);
    if (!index.ok) {
        state.SkipWithError("no index");
        return;
    }
    qor::owners::objects_categoryowner_initclass();
    object *model = browsermodel_new();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(qor::index::path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string packages_sql =
        std::string("SELECT DISTINCT _package FROM _things WHERE ") + kRows + " GROUP BY LOWER(_package)";
    const std::string tags_sql = std::string("SELECT _tags FROM _things WHERE ") + kRows + " AND _package = ?";
    std::vector<std::string> names;
    for (int p = 0; p < kPackages; p++)
        names.push_back("Package" + std::to_string(p));

    qor::bench::RatioTimer timer(state, objects, "object", "sqlite");
    static int serial = 0; // across repetitions too: a name space once used holds a built owner
    for (auto _ : state) {
        // A fresh name space is a fresh owner, which reads its packages anew.
        symbol *ns = gensym(("objects_bench" + std::to_string(++serial)).c_str());
        object *owner = categoryowner_lookup(gensym("browser_objects"), ns);
        const double ours = qor::bench::seconds(
            [&] { object_method(model, gensym("basequery"), gensym("browser_objects"), ns); });
        qlong submenus = 0;
        reinterpret_cast<void (*)(object *, qlong, qlong *)>(object_getmethod(owner, gensym("submenucount")))(
            owner, 1, &submenus);
        if (submenus != 11)
            state.SkipWithError("the owner read other labels");
        long packages = 0, tags = 0;
        const double theirs = qor::bench::seconds([&] {
            packages = step(db, packages_sql, nullptr);
            for (const std::string &name : names)
                tags += step(db, tags_sql, &name);
        });
        // The built-in classes' rows, which name no package, add one row.
        if (packages < kPackages || tags != objects)
            state.SkipWithError("the statements answered other rows");
        timer.add(ours, theirs);
    }
    sqlite3_close(db);
    object_free(model);
}
BENCHMARK(BM_ObjectsOwnerBaseQueries)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
