// The API framework link and its entries. The link (machoglue_init: the
// framework found and checked, "abi_set", 1,939 setters looked up and
// called) against 1,939 plain dlsym calls of the same setter names on the
// same handle; the framework is held open meanwhile, so that both sides
// find it loaded and the ratio is the link's own cost over the lookups.
// outlet_int called through the framework's entry (a jump through its
// slot) against the direct call, an outlet with one receiver.
#include "apilink/apilink_entries.h"
#include "apilink/framework_link.h"
#include "apilink/slot_names.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "platform/processes/framework_bundle.h"
#include "platform/system/os_facts.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The frameworks folder the build fills, beside the program in app/.
std::string built_frameworks() {
    const std::filesystem::path exe(qor::platform::executable_path());
    return (exe.parent_path().parent_path() / "app" / "Frameworks").string();
}

void *built_framework() {
    static void *library =
        dlopen((built_frameworks() + "/" QOR_API_FRAMEWORK "/Contents/Linux/QorAPI.so").c_str(),
               RTLD_NOW | RTLD_LOCAL);
    return library;
}

std::vector<std::string> setter_names() {
    std::vector<std::string> names = qor::test::slot_names();
    for (std::string &name : names)
        name = "fset_" + name;
    return names;
}

void BM_FrameworkLinkVsDlsym(benchmark::State &state) {
    void *library = built_framework();
    if (!library) {
        state.SkipWithError("the framework is not built");
        return;
    }
    const qor::platform::FrameworkFolders previous =
        qor::platform::frameworks_set_folders({built_frameworks(), "/nonexistent"});
    const std::vector<std::string> names = setter_names();
    qor::bench::RatioTimer pair(state, double(names.size()), "slot", "dlsym");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([] { machoglue_init(); });
        if (!qor::framework_handle() || !qor::framework_handle()->library) {
            state.SkipWithError("the link found no framework");
            break;
        }
        machoglue_close();
        const double theirs = qor::bench::seconds([&] {
            for (const std::string &name : names)
                benchmark::DoNotOptimize(dlsym(library, name.c_str()));
        });
        pair.add(ours, theirs);
    }
    qor::platform::frameworks_set_folders(previous);
}
BENCHMARK(BM_FrameworkLinkVsDlsym)->UseManualTime();

struct Sink {
    object ob;
    qlong last;
};

void *sink_int(Sink *x, qlong v) {
    x->last = v;
    return nullptr;
}

outlet *sink_outlet() {
    static outlet *out = [] {
        qorclass *c = class_new("bench_framework_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<void (*)()>(sink_int)), "int",
                        ATOM_LONG, 0);
        class_register(gensym("nobox"), c);
        auto *from = static_cast<Sink *>(object_alloc(c));
        auto *to = static_cast<Sink *>(object_alloc(c));
        outlet *o = intout(from);
        outlet_add(o, to);
        return o;
    }();
    return out;
}

void BM_OutletIntThroughFrameworkVsDirect(benchmark::State &state) {
    void *library = built_framework();
    using OutletInt = decltype(&outlet_int);
    auto set = reinterpret_cast<void (*)(OutletInt)>(library ? dlsym(library, "fset_outlet_int") : nullptr);
    auto entry = reinterpret_cast<OutletInt>(library ? dlsym(library, "outlet_int") : nullptr);
    if (!set || !entry) {
        state.SkipWithError("the framework is not built");
        return;
    }
    set(&outlet_int);
    // Called through a pointer the compiler cannot see through, as the
    // entry is, so that neither call is inlined.
    OutletInt volatile direct_pointer = &outlet_int;
    const OutletInt direct = direct_pointer;
    outlet *out = sink_outlet();
    const int calls = qor::bench::sized(10000, 20);
    qor::bench::RatioTimer pair(state, double(calls), "call", "direct");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < calls; i++)
                entry(out, i);
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < calls; i++)
                direct(out, i);
        });
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_OutletIntThroughFrameworkVsDirect)->UseManualTime();

} // namespace
