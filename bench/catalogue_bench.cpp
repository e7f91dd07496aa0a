// The object catalogue of 3,000 classes: reading and filing it against
// reading the same file with the JSON reader alone, and its filter by
// category against grouping the same entries into a std::map of sorted
// vectors.
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "browser/catalog/objdata.h"

#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

using qor::bench::seconds;

const int kEntries = qor::bench::sized(3000, 300);
// The entries are picked with % 8 here and in the filter benchmark, so a change in their number
// must be made there too.
const char *const kCategories[] = {"Basic", "Math", "MIDI", "Audio", "Interface", "Data", "Lists", "Timing"};

// A folder holding the catalogue file; its id.
int16_t catalogue_folder() {
    // A static set by a lambda, so the file is written on the first call only and both benchmarks
    // read the same one.
    static int16_t id = [] {
        char dir[] = "/tmp/qor_catalogue_bench_XXXXXX";
        if (!mkdtemp(dir))
            std::abort();
        std::ofstream out(std::string(dir) + "/obj-qlookup.json");
        out << "{";
        for (int i = 0; i < kEntries; i++) {
            // The first name changes with each entry, the second after every eight: entry 11 gets
            // "Audio" and "Math".
            const char *a = kCategories[i % 8], *b = kCategories[(i / 8) % 8];
            // The multiplication scatters the names so that they don't arrive sorted, and the
            // index at the end keeps them unique: entry 13 becomes cls2947_13.
            out << (i ? ",\n" : "\n") << "\"cls" << (i * 7919) % 100000 << "_" << i << "\": {";
            if (i % 5 == 0)
                out << "\"palette\": {\"category\": [\"" << a << "\"], \"caption\": \"C" << i << "\"}, ";
            else
                out << "\"category\": [\"" << a << "\", \"" << b << "\"], ";
            out << "\"digest\": \"Does thing number " << i << "\"}";
        }
        out << "\n}\n";
        // Flushes the text, so the whole file is there before anyone reads it.
        out.close();
        int16_t folder = 0;
        if (path_frompathname((std::string(dir) + "/").c_str(), &folder, nullptr) != 0)
            std::abort();
        return folder;
    }();
    return id;
}

// Ignores its arguments and returns 1 for every class, to match the baseline, which groups all
// rows.
qlong admit_all(void *, symbol *, symbol *, qlong, symbol *) { return 1; }

void BM_CatalogueRead(benchmark::State &state) {
    const int16_t folder = catalogue_folder();
    qor::bench::RatioTimer timer(state, kEntries, "entry", "json_reader");
    for (auto _ : state) {
        qlong r = 0;
        const double ours = seconds([&] { r = objdata_readfrom("obj-qlookup.json", folder); });
        if (r != 0)
            std::abort();
        // Untimed, and needed so that each read starts from an emptied catalogue.
        objdata_clear();
        // Set to null for each pass, so the test below sees whether this read gave a dictionary.
        dictionary *d = nullptr;
        const double theirs = seconds([&] { dictionary_read("obj-qlookup.json", folder, &d); });
        if (!d)
            std::abort();
        object_free(d);
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_CatalogueRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(20, 2));

void BM_CatalogueFilter(benchmark::State &state) {
    if (objdata_readfrom("obj-qlookup.json", catalogue_folder()) != 0)
        std::abort();
    // The same entries as plain records, as a hand-written grouping sees them.
    struct Row {
        std::string name;
        std::vector<std::string> categories;
    };
    std::vector<Row> rows;
    for (int i = 0; i < kEntries; i++) {
        Row r;
        // Must be built just as in catalogue_folder, or the two sides would sort different names.
        r.name = "cls" + std::to_string((i * 7919) % 100000) + "_" + std::to_string(i);
        r.categories.push_back(kCategories[i % 8]);
        // Every fifth entry has one category only, as in the file, where it sits under "palette".
        if (i % 5)
            r.categories.push_back(kCategories[(i / 8) % 8]);
        rows.push_back(r);
    }
    qor::bench::RatioTimer timer(state, kEntries, "entry", "std_map");
    for (auto _ : state) {
        objdata_table *t = nullptr;
        const double ours = seconds([&] { t = objdata_performfilter(admit_all, nullptr, 0, 0, nullptr); });
        if (!t)
            std::abort();
        // The table belongs to the caller, and a new one comes back on each pass.
        delete t;
        size_t seen = 0;
        const double theirs = seconds([&] {
            // Holds pointers into rows, which must not grow or move while the groups exist.
            std::map<std::string, std::vector<const Row *>> groups;
            for (const Row &r : rows)
                for (const std::string &c : r.categories)
                    groups[c].push_back(&r);
            for (auto &[name, list] : groups)
                std::stable_sort(list.begin(), list.end(), [](const Row *a, const Row *b) {
                    // Ignores case; the stable sort leaves names that compare equal in the order
                    // they were added.
                    return strcasecmp(a->name.c_str(), b->name.c_str()) < 0;
                });
            seen = groups.size();
        });
        benchmark::DoNotOptimize(seen);
        timer.add(ours, theirs);
    }
    objdata_clear();
}
BENCHMARK(BM_CatalogueFilter)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(qor::bench::sized(200, 5));

} // namespace
