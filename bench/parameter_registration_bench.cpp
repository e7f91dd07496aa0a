// Registering a parameter under a name many others already carry: the
// 2,000th "Gain" of one device against the 200th. The suffix search
// probes the name table, so a registration costs about the same however
// many names the device holds; "ratio" is the time per registration with
// 2,000 names over that with 200.
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include "bench/bench_patcher.h"
#include "bench/bench_parameter_owner.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using qor::bench::parameter_owner_class;

// A device of `count` parameters all registered as "Gain" (the first
// keeps it, the others take suffixes).
struct Device {
    object *patcher;
    std::vector<object *> owners;
    explicit Device(size_t count) : patcher(qor::bench::new_patcher()) {
        for (size_t i = 0; i < count; i++)
            if (param_object *x = make())
                param_object_loadfn(x);
    }
    ~Device() {
        for (object *o : owners)
            object_free(o);
        object_free(patcher);
    }
    param_object *make() {
        auto *owner = static_cast<object *>(object_alloc(parameter_owner_class()));
        object_obex_store(owner, gensym("#P"), patcher);
        param_object *x = param_object_new(owner);
        if (!x) {
            object_free(owner);
            return nullptr;
        }
        object_obex_store(owner, gensym("_parameter"), x);
        x->longname = gensym("Gain");
        owners.push_back(owner);
        return x;
    }
    // Seconds for `repeats` registrations of one more "Gain", each record
    // freed again so that the device keeps its size.
    double register_more(int repeats) {
        double total = 0;
        for (int i = 0; i < repeats; i++) {
            param_object *x = make();
            total += qor::bench::seconds([&] { param_object_loadfn(x); });
            benchmark::DoNotOptimize(x->longname);
            object_free(x);
        }
        return total;
    }
};

void BM_ParameterRegisterGain(benchmark::State &state) {
    const size_t large = qor::bench::sized<size_t>(2000, 200);
    const size_t small = large / 10;
    constexpr int kRepeats = 64;
    Device few(small - 1), many(large - 1);
    qor::bench::RatioTimer timer(state, kRepeats, "registration", "at_" + std::to_string(small));
    for (auto _ : state)
        timer.add(many.register_more(kRepeats), few.register_more(kRepeats));
}
BENCHMARK(BM_ParameterRegisterGain)->UseManualTime();

} // namespace
