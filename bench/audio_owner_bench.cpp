// The audio owner's base query over 5,000 sound files, each with its
// stored metadata text, as the browser model runs it (the statement, each
// row's metadata read into the owner's table), against reading the same
// 5,000 texts with the JSON reader alone (at most 1.5 times).
#include "bench/bench_index.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "browser/categories/audio_owner.h"
#include "browser/model/browser_model.h"
#include "browser/owners/category_registry.h"

#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string meta_of(int i) {
    return "{\"duration\": " + std::to_string(100.5 + i * 7.25) + ", \"format\": \"" +
           (i % 2 ? "WAVE" : "AIFF") + "\", \"channels\": " + std::to_string(1 + i % 6) + "}";
}

void BM_AudioOwnerBaseQuery(benchmark::State &state) {
    const int rows = qor::bench::sized(5000, 300);
    char dir[] = "/tmp/qor_audio_bench_XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no folder");
        return;
    }
    const std::string folder = dir;
    std::vector<std::string> metas;
    for (int i = 0; i < rows; i++)
        metas.push_back(meta_of(i));
    const bool filled = qor::bench::fill_index(
        folder, rows,
        "INSERT INTO _things (_filename, _path, _kind, _meta, _status) VALUES (?1, '/u/sounds', 'audiofile', ?2, '')",
        [&](sqlite3_stmt *insert, int i) {
            const std::string name = "sound" + std::to_string(i) + ".wav";
            sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, metas[size_t(i)].c_str(), -1, SQLITE_TRANSIENT);
        });
    if (!filled) {
        qor::bench::drop_index(folder);
        state.SkipWithError("no index");
        return;
    }
    browsercategories_initclass();
    qor::owners::audio_categoryowner_initclass();
    object *model = browsermodel_new();
    qor::bench::RatioTimer timer(state, rows, "row", "json_reader");
    static int round = 0; // across repetitions too
    for (auto _ : state) {
        // An owner reads its base rows once a run: a new one each round.
        symbol *ns = gensym(("audio_bench" + std::to_string(++round)).c_str());
        object *owner = categoryowner_lookup(gensym("browser_audio"), ns);
        if (!owner) {
            state.SkipWithError("no audio owner");
            break;
        }
        const double ours = qor::bench::seconds(
            [&] { object_method(model, gensym("basequery"), gensym("browser_audio"), ns); });
        const double theirs = qor::bench::seconds([&] {
            for (const std::string &text : metas) {
                dictionary *d = dictionary_new();
                dictionary_deserializeblob(d, qlong(text.size()), text.c_str());
                benchmark::DoNotOptimize(d);
                object_free(d);
            }
        });
        timer.add(ours, theirs);
        // Its name space is never asked for again: the owner and its table
        // go, so that every round's reading starts from the same memory.
        object_free(owner);
    }
    object_free(model);
    qor::bench::drop_index(folder);
}
BENCHMARK(BM_AudioOwnerBaseQuery)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(20, 1));

} // namespace
