// Saving and restoring the values of a device of 1,000 parameters.
// Saving: "saveparamstodictionary" (with its gather and swap) into a new
// dictionary against appending the same 1,000 floats under the same
// names to a new dictionary. Restoring: "endrestore" applying 1,000
// collected values against setting each record's value directly, in the
// record's own setting state as the restore does.
// "ratio" is the hub's time over the baseline's.
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/param_hub_saving.h"
#include "parameters/hub/patcher_parameters.h"
#include "parameters/record/param_object.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include "bench/bench_parameter_device.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct Device : qor::bench::ParameterDevice {
    explicit Device(size_t count)
        : ParameterDevice(count, [](size_t i) { return "level " + std::to_string(i); }) {}
};

void BM_ParamHubSaveParams(benchmark::State &state) {
    const size_t count = qor::bench::sized<size_t>(1000, 100);
    Device device(count);
    auto save = reinterpret_cast<void *(*)(object *, dictionary *)>(
        zgetfn(device.hub, gensym("saveparamstodictionary")));
    std::vector<symbol *> names;
    for (param_object *r : device.records)
        names.push_back(r->longname);
    qor::bench::RatioTimer timer(state, double(count), "parameter", "dictionary_appendfloat");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            dictionary *d = dictionary_new();
            save(device.hub, d);
            benchmark::DoNotOptimize(dictionary_getentrycount(d));
            object_free(d);
        });
        const double theirs = qor::bench::seconds([&] {
            dictionary *d = dictionary_new();
            for (size_t i = 0; i < names.size(); i++)
                dictionary_appendfloat(d, names[i], device.records[i]->automation_value);
            benchmark::DoNotOptimize(dictionary_getentrycount(d));
            object_free(d);
        });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_ParamHubSaveParams)->UseManualTime();

void BM_ParamHubEndRestore(benchmark::State &state) {
    const size_t count = qor::bench::sized<size_t>(1000, 100);
    Device device(count);
    param_hub *x = qor::hub_record(device.hub);
    auto end = reinterpret_cast<void *(*)(object *)>(zgetfn(device.hub, gensym("endrestore")));
    qor::bench::RatioTimer timer(state, double(count), "value", "direct");
    double v = 0;
    for (auto _ : state) {
        v = v > 100 ? 0 : v + 1;
        qor::hub::begin_restore(x);
        for (param_object *r : device.records) {
            atom a;
            atom_setfloat(&a, v);
            qor::hub::restore_store(x, r->longname, 1, &a);
        }
        const double ours = qor::bench::seconds([&] { end(device.hub); });
        // Each record given the value as a host's value arrives: its own
        // setting, announced, with its automation value.
        const double theirs = qor::bench::seconds([&] {
            for (param_object *r : device.records) {
                r->automation_value = v + 0.5;
                r->setting_from_tick.fetch_add(1);
                param_begin_setting_state(r, 0, 1);
                param_object_parameter_setliveval(r, v + 0.5);
                param_end_setting_state(r);
                r->setting_from_tick.fetch_sub(1);
            }
        });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_ParamHubEndRestore)->UseManualTime();

} // namespace
