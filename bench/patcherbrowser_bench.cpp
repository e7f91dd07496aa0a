// The file browser window from a typed search text to its results list's
// "results_refreshed", for 1,000 results, against a baseline in the same
// run: the browser model's evaluation of the same query alone (at most
// 1.5 times). The model's 10 ms collapse of a burst is a wait, not work:
// its deferred evaluation is run at once in both.
#include "bench/bench_index.h"
#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "browser/browser_entries.h"
#include "browser/model/browser_model.h"
#include "browser/owners/category_registry.h"
#include "browser/owners/owner_class.h"
#include "browser/windows/patcherbrowser.h"

#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/db.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

namespace {

// Fills an index in a temporary folder with rows, serves them through an owner registered for its
// own category, and times a window and its model over them. A search text sent to the window
// reaches the model, whose evaluation takes the SQL and the row names from this owner. A small
// listener attached to the results list counts refreshes, so a pass whose list was not refilled is
// reported as an error. The category must be registered before the window looks up its owner, and
// the result boxes must exist before the listener can attach.
class BenchOwner : public qor::owners::Owner {
public:
    // The text is bound as a prefix pattern: "obj" becomes "obj%", which matches "object100000".
    // The caller gets a pointer to a member, so the statement lasts as long as this owner and is
    // overwritten by the next query.
    void query(symbol *text, dictionary *, const categoryowner_statement **sql) override {
        query_sql_.text = "SELECT _filename FROM _things WHERE _path = '/bench' AND _filename LIKE ? ORDER BY _filename";
        query_sql_.values = {qor::db::BoundValue::of(std::string(text->name) + "%")};
        *sql = &query_sql_;
    }
    // The name points into the record instead of being copied, so it is valid only while the
    // record is. A row without fields gets an empty name.
    void filter(qlong, qlong fields, char **record, dictionary *, const char **name, char *, dictionary **,
                symbol **kind) override {
        *name = fields > 0 ? record[0] : "";
        *kind = gensym("object");
    }
};

const qor::owners::OwnerClassKind kBenchKind{
    "patcherbrowser_bench_owner", qor::owners::kAllButResultsClass, 0,
    [](qor::owners::OwnerObject *, symbol *, symbol *) -> qor::owners::Owner * { return new BenchOwner; },
    22, 0, "Bench", "", "", "object", "", 0};

// Counts the results list's refreshes.
struct Refreshes {
    // The object header has to come first, because the object system treats a pointer to the
    // struct as a pointer to its header.
    object ob;
    int count;
};

qorclass *refreshes_class() {
    static qorclass *c = [] {
        auto notify = [](Refreshes *x, symbol *, symbol *msg, void *, void *) -> void * {
            if (msg == gensym("results_refreshed"))
                x->count++;
            return nullptr;
        };
        qorclass *k = class_new("patcherbrowser_bench_refreshes", nullptr, nullptr, sizeof(Refreshes), nullptr, 0);
        // The unary plus turns the captureless lambda into a plain function pointer, which
        // as_method can then convert.
        class_addmethod(k, qor::as_method(+notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Calls the window's notify method directly, as if the sender had sent the message, so no real
// typing or search field event is needed.
void tell(t_patcherbrowser *x, const char *msg, void *sender, void *data) {
    object_method(x, gensym("notify"), gensym("nobox"), gensym(msg), sender, data);
}

void BM_PatcherBrowserSearchToRefreshed(benchmark::State &state) {
    const int rows = qor::bench::sized(1000, 100);
    char dir[] = "/tmp/qor_patcherbrowser_bench_XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no folder");
        return;
    }
    const std::string folder = dir;
    if (!qor::bench::fill_index(folder, rows,
                                "INSERT INTO _things (_filename, _path, _kind, _status) VALUES (?1, '/bench', "
                                "'object', '')",
                                [](sqlite3_stmt *insert, int i) {
                                    // Adding 100000 keeps each number at six digits, so ordering
                                    // by name is also ordering by number.
                                    const std::string name = "object" + std::to_string(100000 + i);
                                    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed
                                    // because name is destroyed when the lambda returns.
                                    sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
                                })) {
        state.SkipWithError("no index");
        return;
    }
    results_initclass();
    patcherbrowser_initclass();
    qor::owners::owner_class_make(kBenchKind);
    categoryowner_register(gensym("patcherbrowser_bench"), [](symbol *k, symbol *ns) {
        return qor::owners::owner_new("patcherbrowser_bench_owner", k, ns);
    });
    object *model = browsermodel_new();
    t_patcherbrowser *x = patcherbrowser_new();
    object *patcher = qor::bench::new_patcher();
    x->patcher = patcher;
    x->category = gensym("patcherbrowser_bench");
    x->classnamespace = gensym("box");
    x->owner = categoryowner_lookup(x->category, x->classnamespace);
    x->model = model;
    object_attach_byptr(x, model);
    patcherbrowser_makeresultboxes(x);
    auto *refreshes = static_cast<Refreshes *>(object_alloc(refreshes_class()));
    refreshes->count = 0;
    if (!x->owner || !x->results) {
        state.SkipWithError("no owner or results list");
        return;
    }
    object_attach_byptr_register(refreshes, jbox_get_object(x->results), gensym("box"));

    qor::bench::RatioTimer timer(state, rows, "result", "model_evaluation");
    int typed = 0;
    for (auto _ : state) {
        // Two texts that both match every row, so each pass shows them all.
        symbol *text = gensym(++typed % 2 ? "obj" : "object");
        // Read before the timed part, so the check below sees this pass's refreshes alone.
        const int before = refreshes->count;
        const double ours = qor::bench::seconds([&] {
            tell(x, "searchtext", x->searchfield, text);
            browsermodel_evaluate(model);
        });
        qlong shown = 0;
        object_method(x, gensym("results_count"), &shown);
        if (refreshes->count != before + 1 || shown != rows)
            state.SkipWithError("the list was not refreshed with every row");
        // The model alone: the window does not hear this evaluation.
        object_detach_byptr(x, model);
        const double theirs = qor::bench::seconds([&] { browsermodel_evaluate(model); });
        // Attached again outside both timings, so that the next pass's evaluation reaches the
        // window.
        object_attach_byptr(x, model);
        timer.add(ours, theirs);
    }
    // The listener leaves the list while both still exist, since freeing the window below takes
    // the patcher with it.
    object_detach_byptr(refreshes, jbox_get_object(x->results));
    object_free(refreshes);
    object_free(x); // frees its patcher too
    object_free(model);
    qor::bench::drop_index(folder);
}
BENCHMARK(BM_PatcherBrowserSearchToRefreshed)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
