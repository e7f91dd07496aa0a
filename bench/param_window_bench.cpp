// The Parameters window's table against the data view alone in one run:
// opening it for a device of 2,000 parameters (the table box with its 21
// columns and their settings, then every record as a row) to a data view
// made directly with 21 named and labelled columns and the same 2,000
// rows; and a search over 10,000
// records (the hub's list taken, every long and short name tried, the
// table refilled with what was kept) to a plain substring loop over the
// same names.
#include "bench/bench_parameter_device.h"
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "parameters/hub/param_hub_internal.h"
#include "parameters/windows/param_hub_window.h"

#include "qor/boxtext.h"
#include "qor/jdataview.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const size_t kOpenCount = qor::bench::sized<size_t>(2000, 50);
const size_t kSearchCount = qor::bench::sized<size_t>(10000, 100);

std::string name_of(size_t i) { return "param " + std::to_string(i); }

t_param_hub_windata *new_table(object *patcher) {
    object *box = newobject_sprintf(patcher, "@qorclass param_hub_windata @patching_rect 0 1 1050 299");
    return box && object_classname(box) == gensym("param_hub_windata")
               ? reinterpret_cast<t_param_hub_windata *>(box)
               : nullptr;
}

std::vector<object *> records_of(object *hub) {
    qlong n = 0;
    object **records = nullptr;
    param_hub_getparamarray(hub, &n, &records);
    std::vector<object *> out(records, records + n);
    if (records)
        sysmem_freeptr(records);
    return out;
}

void BM_ParameterWindowOpen(benchmark::State &state) {
    param_hub_window_initclass();
    qor::bench::ParameterDevice device(kOpenCount, name_of);
    std::vector<object *> records = records_of(device.hub);
    object *window = qor::bench::new_patcher();
    qor::bench::RatioTimer timer(state, double(records.size()), "row", "dataview");
    // Each side in turn goes first: the first to allocate after the last
    // round's frees pays for the allocator tidying up.
    bool ours_first = true;
    for (auto _ : state) {
        t_param_hub_windata *table = nullptr;
        t_jdataview *dv = nullptr;
        auto open_ours = [&] {
            table = new_table(window);
            qor::paramwin::windata_addsomerows(table, qlong(records.size()), records.data());
        };
        auto open_theirs = [&] {
            dv = jdataview_new();
            for (int i = 0; i < 21; i++) {
                char name[16];
                std::snprintf(name, sizeof name, "c%d", i);
                jcolumn_setlabel(jdataview_addcolumn(dv, gensym(name), nullptr), gensym(name));
            }
            jdataview_addrows(dv, qlong(records.size()), reinterpret_cast<t_rowref *>(records.data()));
        };
        double ours = 0, theirs = 0;
        if (ours_first) {
            ours = qor::bench::seconds(open_ours);
            theirs = qor::bench::seconds(open_theirs);
        } else {
            theirs = qor::bench::seconds(open_theirs);
            ours = qor::bench::seconds(open_ours);
        }
        ours_first = !ours_first;
        benchmark::DoNotOptimize(jdataview_getnumrows(table->dv) + jdataview_getnumrows(dv));
        timer.add(ours, theirs);
        object_free(table);
        object_free(dv);
    }
    object_free(window);
}
BENCHMARK(BM_ParameterWindowOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ParameterWindowSearch(benchmark::State &state) {
    param_hub_window_initclass();
    qor::bench::ParameterDevice device(kSearchCount, name_of);
    std::vector<object *> records = records_of(device.hub);
    object *window = qor::bench::new_patcher();
    t_param_hub_windata *table = new_table(window);
    // A text a few names hold, as a person narrows a long list.
    const char *text = "77";
    qor::bench::RatioTimer timer(state, double(records.size()), "record", "strstr");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] { qor::paramwin::windata_search(table, device.hub, text); });
        size_t kept = 0;
        const double theirs = qor::bench::seconds([&] {
            for (object *o : records) {
                auto *r = reinterpret_cast<param_object *>(o);
                if ((r->longname && std::strstr(r->longname->name, text)) ||
                    (r->shortname && std::strstr(r->shortname->name, text)))
                    kept++;
            }
        });
        benchmark::DoNotOptimize(kept);
        timer.add(ours, theirs);
    }
    object_free(table);
    object_free(window);
}
BENCHMARK(BM_ParameterWindowSearch)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
