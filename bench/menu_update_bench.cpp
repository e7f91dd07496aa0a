// An update pass over a menu of 300 command items whose receiver answers
// "updatecommand" (each item asks, gets its enable state, and its native
// item follows) against 300 bare "updatecommand" calls to the same
// receiver: "ratio" is the pass over the bare calls (the target is at
// most 3).
#include "windows/menus/jmenu.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "core/classes/class_record.h"
#include "support/boot.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kItems = 300;

struct Receiver {
    object ob;
    qlong flip;
};

// Every other command is disabled, and the answer changes each pass, so
// the native items change too.
void *receiver_updatecommand(Receiver *x, t_jcommand *command) {
    return reinterpret_cast<void *>(qlong((command->c_id + x->flip) & 1));
}

void BM_MenuUpdatePassVsBareUpdatecommand(benchmark::State &state) {
    qor::test::boot();
    jmenu_init();
    static qorclass *c = [] {
        qorclass *k = class_new("bench_menu_receiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        class_addmethod(k, qor::as_method(receiver_updatecommand), "updatecommand", ATOM_CANT, 0);
        return k;
    }();
    auto *receiver = static_cast<Receiver *>(object_alloc(c));
    symbol *bound = gensym("bench_menu_receiver_bound");
    bound->thing = &receiver->ob;
    std::vector<t_jcommand *> commands;
    std::vector<atom> names(kItems);
    for (int i = 0; i < kItems; i++) {
        const std::string name = "bench_menu_command_" + std::to_string(i);
        commands.push_back(jcommand_new(gensym(name.c_str()), gensym(("Item " + std::to_string(i)).c_str()),
                                        bound, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        atom_setsym(&names[size_t(i)], commands.back()->c_name);
    }
    t_jmenu *menu = jmenu_new(gensym("bench_menu"), gensym("Big"), nullptr, nullptr, 0, kItems,
                              names.data());
    symbol *update = gensym("updatecommand");
    qor::bench::RatioTimer pair(state, kItems, "item", "bare");
    for (auto _ : state) {
        receiver->flip++;
        const double ours = qor::bench::seconds([&] { jmenu_update(menu, nullptr); });
        const double bare = qor::bench::seconds([&] {
            for (t_jcommand *command : commands)
                benchmark::DoNotOptimize(object_method(&receiver->ob, update, command));
        });
        pair.add(ours, bare);
    }
    jmenu_free(menu);
    bound->thing = nullptr;
    object_free(&receiver->ob);
}

BENCHMARK(BM_MenuUpdatePassVsBareUpdatecommand)
    ->UseManualTime()
    ->Iterations(qor::bench::sized(200, 2))
    ->Unit(benchmark::kMicrosecond);

} // namespace
