// Painting a data view's table of 100,000 rows scrolled to its end
// against the same table of 100 rows, in one run: only the rows on
// screen are asked for their text, so the ratio stays near 1 (at most 2).
// The counter "texts_asked" is the cell texts one painting of the large
// table asks the client for.
#include "bench_ratio.h"
#include "bench_smoke.h"
#include "tests/dataview/table/table_client.h"

#include "qor/object.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

std::atomic<long> g_asked{0};

struct CountingClient {
    object ob;
};
void counting_text(CountingClient *, symbol *, t_rowref row, char *text, qlong maxlen) {
    ++g_asked;
    // Texts of one length in both tables: the painting of glyphs is the same.
    std::snprintf(text, size_t(maxlen), "row %06ld", long(reinterpret_cast<intptr_t>(row)));
}

qorclass *counting_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("bench_table_client", nullptr, nullptr, sizeof(CountingClient), nullptr, 0);
        class_addmethod(k, qor::test::M(counting_text), "getcelltext", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct Table {
    explicit Table(intptr_t rows) {
        client = static_cast<CountingClient *>(object_alloc(counting_class()));
        dv = jdataview_new();
        jdataview_setclient(dv, &client->ob);
        for (const char *name : {"a", "b", "c"})
            jcolumn_setwidth(jdataview_addcolumn(dv, gensym(name), nullptr), 90);
        std::vector<t_rowref> refs;
        for (intptr_t i = 1; i <= rows; i++)
            refs.push_back(reinterpret_cast<t_rowref>(i));
        jdataview_addrows(dv, qlong(refs.size()), refs.data());
        component = qor::test::ShownTables::show(dv, 300, 400);
        component->getTable()->getViewport()->setViewPosition(0, 1 << 30);
    }
    ~Table() {
        object_free(dv);
        object_free(client);
    }
    double paint() {
        return qor::bench::seconds([&] {
            juce::Image image(juce::Image::ARGB, 300, 400, true);
            juce::Graphics g(image);
            component->paintEntireComponent(g, true);
        });
    }
    CountingClient *client;
    t_jdataview *dv;
    DataViewComponent *component;
};

void BM_TablePaintScrolledToTheEnd(benchmark::State &state) {
    qor::test::boot();
    juce::ScopedJuceInitialiser_GUI ui;
    qor::test::ShownTables tables;
    {
        Table large(qor::bench::sized<intptr_t>(100000, 1000)), small(100);
        qor::bench::RatioTimer timer(state, 1, "paint", "hundred_rows");
        large.paint();
        small.paint();
        g_asked = 0;
        large.paint();
        state.counters["texts_asked"] = double(g_asked.load());
        for (auto _ : state)
            timer.add(large.paint(), small.paint());
    }
}
BENCHMARK(BM_TablePaintScrolledToTheEnd)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
