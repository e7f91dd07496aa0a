// The parameter hub of a device of 2,000 parameters. Gathering: the
// hub's gather (pruning, the list from the name table, the sort by order
// and name, gather positions and count, touched arrays, remotes and file
// references) against the bare "tolinklist" and list sort of the same
// records. Asking a name by index, as a host does for every parameter,
// against reading a plain array of the same 2,000 names through the same
// shape of call (each side reads the text it got). A host's tick over
// 1,000 ramping parameters against calling the records' own tick on them
// in a plain loop, with "heap_bytes" what the heap grew by over the ticks
// (0 expected; allocator interposers such as the sanitizers hide it).
// "ratio" is the hub's time over the baseline's.
#include "parameters/hub/param_hub_automation.h"
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/param_hub_names.h"
#include "parameters/hub/param_touched_array.h"
#include "parameters/hub/patcher_parameters.h"
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include "bench/bench_parameter_device.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <string>
#include <vector>

namespace {

// A device whose names are not in order, so that the sort has work to do.
struct Device : qor::bench::ParameterDevice {
    explicit Device(size_t count)
        : ParameterDevice(count, [count](size_t i) { return "p" + std::to_string((i * 7919) % count); }) {}
    hashtab *names() const {
        return param_names_table(param_object_patcher_to_hashtab_name(patcher));
    }
};

void BM_ParamHubGather(benchmark::State &state) {
    const size_t count = qor::bench::sized<size_t>(2000, 100);
    Device device(count);
    auto gather = reinterpret_cast<void *(*)(object *, qlong)>(
        zgetfn(device.hub, gensym("gather")));
    qor::bench::RatioTimer timer(state, double(count), "record", "tolinklist_sort");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] { gather(device.hub, 0); });
        const double theirs = qor::bench::seconds([&] {
            linklist *list = hashtab_tolinklist(device.names(), nullptr);
            linklist_sort(list, param_hub_param_sort_byorder);
            benchmark::DoNotOptimize(linklist_getindex(list, 0));
            linklist_chuck(list);
        });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_ParamHubGather)->UseManualTime();

// The baseline answers from a plain array of the names in the same shape
// of call a host's wrapper makes (the same bounds test, the text through
// an output), so that the ratio shows what the hub's tables add.
std::vector<const char *> g_plain;
__attribute__((noinline)) void *plain_getparamname(object *, qlong index, const char **text) {
    *text = nullptr;
    if (index < 0 || index >= qlong(g_plain.size()))
        return reinterpret_cast<void *>(qlong{-1});
    *text = g_plain[size_t(index)];
    return nullptr;
}

void BM_ParamHubGetparamname(benchmark::State &state) {
    const size_t count = qor::bench::sized<size_t>(2000, 100);
    Device device(count);
    qlong n = 0;
    object_method(device.hub, gensym("getparamcount"), &n);
    g_plain.assign(size_t(n > 0 ? n : 0), nullptr);
    for (qlong i = 0; i < n; i++)
        g_plain[size_t(i)] = reinterpret_cast<param_object *>(
                               qor::hub_record(device.hub)->cur->indexed[i])
                               ->longname->name;
    // A host's wrapper keeps the method it calls.
    using Getter = void *(*)(object *, qlong, const char **);
    auto getparamname = reinterpret_cast<Getter>(zgetfn(device.hub, gensym("getparamname")));
    Getter plain = plain_getparamname;
    benchmark::DoNotOptimize(plain);
    constexpr int kPasses = 50;
    qor::bench::RatioTimer timer(state, double(n) * kPasses, "name", "plain_array");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int k = 0; k < kPasses; k++)
                for (qlong i = 0; i < n; i++) {
                    const char *text = nullptr;
                    getparamname(device.hub, i, &text);
                    benchmark::DoNotOptimize(text[0]);
                }
        });
        const double theirs = qor::bench::seconds([&] {
            for (int k = 0; k < kPasses; k++)
                for (qlong i = 0; i < n; i++) {
                    const char *text = nullptr;
                    plain(nullptr, i, &text);
                    benchmark::DoNotOptimize(text[0]);
                }
        });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_ParamHubGetparamname)->UseManualTime();

size_t heap_in_use() { return mallinfo2().uordblks; }

void BM_ParamHubTick(benchmark::State &state) {
    const size_t count = qor::bench::sized<size_t>(1000, 50);
    Device device(count);
    scheduler *clock = scheduler_new();
    scheduler_is_run_by_pluginterface(clock);
    double now = 1000;
    scheduler_settime(clock, now);
    std::vector<param_object *> records;
    for (object *o : device.owners) {
        param_object *x = param_object_from_owner(o);
        object_obex_storeflags(x, gensym("#S"), clock, 2);
        x->speedlim = 0;
        records.push_back(x);
    }
    // Ramps that outlast the run: every tick finds every record moving.
    using Set = void *(*)(object *, qlong, double, double, double, double);
    auto set = reinterpret_cast<Set>(zgetfn(device.hub, gensym("setautomationvalue")));
    auto tick = reinterpret_cast<void *(*)(object *)>(zgetfn(device.hub, gensym("tick")));
    const qlong n = qor::hub_record(device.hub)->cur->count;
    for (qlong i = 0; i < n; i++)
        set(device.hub, i, 127, now, 1e9, 0);
    // Warm-up: the records' own first outputs.
    scheduler_settime(clock, ++now);
    tick(device.hub);
    int64_t heap_growth = 0;
    qor::bench::RatioTimer timer(state, double(n), "record", "record_tick_loop");
    for (auto _ : state) {
        scheduler_settime(clock, ++now);
        const size_t before = heap_in_use();
        const double ours = qor::bench::seconds([&] { tick(device.hub); });
        heap_growth = static_cast<int64_t>(heap_in_use()) - static_cast<int64_t>(before);
        scheduler_settime(clock, ++now);
        const double theirs = qor::bench::seconds([&] {
            for (param_object *x : records)
                param_object_tick(x, 0, now);
        });
        timer.add(ours, theirs);
    }
    state.counters["heap_bytes"] = static_cast<double>(heap_growth);
    state.counters["waiting"] = double(qor::hub_record(device.hub)->touched_active->count);
    for (param_object *x : records)
        object_obex_chuck(x, gensym("#S"));
    object_free(clock);
}
BENCHMARK(BM_ParamHubTick)->UseManualTime();

} // namespace
