// Setting a parameter by its long name in a device of 2,000 parameters
// against setting the same real value on its record directly: the name
// is found through the hub holder's name table, so the name costs about
// the same however many parameters the device holds; "ratio" is the time
// per set by name over that per direct set.
#include "parameters/api/parameter_api.h"
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/symbol.h"

#include "bench/bench_patcher.h"
#include "bench/bench_parameter_owner.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using Owner = qor::bench::ParameterOwner;
using qor::bench::parameter_owner_class;

// A device whose parameters are registered under "P0", "P1" ...
struct Device {
    object *patcher;
    std::vector<Owner *> owners;
    std::vector<symbol *> names;
    explicit Device(size_t count) : patcher(qor::bench::new_patcher()) {
        for (size_t i = 0; i < count; i++) {
            auto *owner = static_cast<Owner *>(object_alloc(parameter_owner_class()));
            object_obex_store(owner, gensym("#P"), patcher);
            param_object *x = param_object_new(&owner->ob);
            if (!x) {
                object_free(owner);
                continue;
            }
            object_obex_store(owner, gensym("_parameter"), x);
            x->mmin = x->lmin = 0;
            x->mmax = x->lmax = 1000;
            x->speedlim = 0;
            x->loaded = 1;
            x->longname = gensym(("P" + std::to_string(i)).c_str());
            param_object_loadfn(x);
            owners.push_back(owner);
            names.push_back(x->longname);
        }
    }
    ~Device() {
        for (Owner *o : owners)
            object_free(o);
        object_free(patcher);
    }
};

void BM_ParameterApiSetValue(benchmark::State &state) {
    Device device(qor::bench::sized<size_t>(2000, 50));
    constexpr int kSets = 64;
    // Parameters spread over the whole device, each set once per pass.
    std::vector<size_t> chosen;
    for (int i = 0; i < kSets; i++)
        chosen.push_back((static_cast<size_t>(i) * 7919) % device.owners.size());
    auto value = [](int pass, int i) { return double((pass * 31 + i * 7) % 1000) + 0.25; };
    int pass = 0;
    qor::bench::RatioTimer timer(state, kSets, "set", "record");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < kSets; i++) {
                atom a;
                atom_setfloat(&a, value(pass, i));
                parameter_api_setvalue(device.patcher, device.names[chosen[size_t(i)]], 1, &a);
            }
        });
        pass++;
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < kSets; i++) {
                double normalized = 0, real = value(pass, i);
                object_parameter_value_set(&device.owners[chosen[size_t(i)]]->ob,
                                           PARAMETER_VALUE_SET_REAL, &normalized, &real, 0);
            }
        });
        timer.add(ours, theirs);
        pass++;
    }
    // Both roads must have reached the objects.
    atom a;
    atom_setfloat(&a, 123.25);
    if (parameter_api_setvalue(device.patcher, device.names.back(), 1, &a) != QERR_NONE ||
        device.owners.back()->value != 123.25)
        state.SkipWithError("the value set by name did not reach its object");
}
BENCHMARK(BM_ParameterApiSetValue)->UseManualTime();

} // namespace
