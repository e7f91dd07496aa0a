// The patcher document: applying a document of boxes and lines to a new
// patcher against reading its JSON text, and writing the patcher back to
// a dictionary against writing that dictionary as JSON text; and the time
// to apply and write 10,000 boxes and lines over 5,000 (the duplicate-line
// check and the id lookups never walk the lists, so about 2).
#include "tests/patcher/document/light_box.h"

#include "qor/json.h"

#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The boxes of a document, each with one line: 2 * kCount items. The
// scaling benchmark reads one of twice as many beside it.
const size_t kCount = qor::bench::sized<size_t>(5000, 100);

// count boxes in a chain, each joined to the next, and one line back.
std::string document_text(size_t count) {
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"boxes\": [";
    for (size_t i = 1; i <= count; i++) {
        text += i > 1 ? ", " : "";
        text += "{\"box\": {\"id\": \"obj-" + std::to_string(i) +
                "\", \"qorclass\": \"qortest_lightbox\", \"text\": \"b\", \"patching_rect\": [" +
                std::to_string(i % 700) + ".0, 10.0, 50.0, 22.0]}}";
    }
    text += "], \"lines\": [";
    for (size_t i = 1; i <= count; i++) {
        size_t to = i < count ? i + 1 : 1;
        text += i > 1 ? ", " : "";
        text += "{\"patchline\": {\"source\": [\"obj-" + std::to_string(i) +
                "\", 0], \"destination\": [\"obj-" + std::to_string(to) + "\", 0]}}";
    }
    return text + "]}}";
}

dictionary *parse(const std::string &text) {
    object *reader = jsonreader_new();
    atom value;
    atom_setlong(&value, 0);
    jsonreader_parse(reader, text.c_str(), &value);
    object_free(reader);
    return reinterpret_cast<dictionary *>(atom_getobj(&value));
}

std::string json_of(dictionary *d) {
    object *writer = jsonwriter_new();
    jsonwriter_writedictionary(writer, d);
    handle out = nullptr;
    std::string text;
    if (jsonwriter_getoutput(writer, &out) == QERR_NONE && out && *out)
        text = *out;
    object_free(writer);
    return text;
}

object *apply(dictionary *document) {
    return qor::bench::new_patcher(reinterpret_cast<object *>(document));
}

struct Times {
    double read = 0, apply = 0, write = 0, text = 0;
};

Times run_once(const std::string &text) {
    Times t;
    dictionary *document = nullptr;
    t.read = qor::bench::seconds([&] { document = parse(text); });
    object *p = nullptr;
    t.apply = qor::bench::seconds([&] { p = apply(document); });
    dictionary *out = dictionary_new();
    t.write = qor::bench::seconds([&] { jpatcher_appendtodictionary(p, out); });
    t.text = qor::bench::seconds([&] { benchmark::DoNotOptimize(json_of(out).size()); });
    object_free(out);
    object_free(p);
    object_free(document);
    return t;
}

void setup() {
    jpatcher_initclass();
    qor::test::light_box_class();
}

// "ratio": applying the document over reading its text.
void BM_DocumentApplyVsJsonRead(benchmark::State &state) {
    setup();
    const std::string text = document_text(kCount);
    qor::bench::RatioTimer pair(state, 2.0 * double(kCount), "item", "json_read");
    for (auto _ : state) {
        Times t = run_once(text);
        pair.add(t.apply, t.read);
    }
}
BENCHMARK(BM_DocumentApplyVsJsonRead)->UseManualTime()->Unit(benchmark::kMillisecond);

// "ratio": writing the patcher to its dictionary over writing that as text.
void BM_DocumentWriteVsJsonWrite(benchmark::State &state) {
    setup();
    const std::string text = document_text(kCount);
    qor::bench::RatioTimer pair(state, 2.0 * double(kCount), "item", "json_write");
    for (auto _ : state) {
        Times t = run_once(text);
        pair.add(t.write, t.text);
    }
}
BENCHMARK(BM_DocumentWriteVsJsonWrite)->UseManualTime()->Unit(benchmark::kMillisecond);

// "ratio": applying and writing 10,000 boxes and lines over 5,000.
void BM_DocumentScaling(benchmark::State &state) {
    setup();
    const std::string small_text = document_text(kCount), large_text = document_text(2 * kCount);
    double small = 0, large = 0, json_small = 0, json_large = 0;
    double apply_small = 0, apply_large = 0;
    for (auto _ : state) {
        Times s = run_once(small_text);
        Times l = run_once(large_text);
        small += s.apply + s.write;
        large += l.apply + l.write;
        apply_small += s.apply;
        apply_large += l.apply;
        json_small += s.read + s.text;
        json_large += l.read + l.text;
        state.SetIterationTime(l.apply + l.write);
    }
    state.counters["ratio"] = small > 0 ? large / small : 0;
    state.counters["apply_ratio"] = apply_small > 0 ? apply_large / apply_small : 0;
    // The JSON reader and writer on the same two texts, for comparison.
    state.counters["json_ratio"] = json_small > 0 ? json_large / json_small : 0;
}
BENCHMARK(BM_DocumentScaling)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
