// Raw MIDI through the layer, against the plain calls underneath.
// BM_MidiOutListToLoopbackDriver: a "midiout" box sent the list 144 60 100
// hands its three bytes to the loopback driver (the C driver the tests load
// from a "mididrivers" folder), against calling that driver's send routine
// three times directly; the requirement is a ratio of at most 1.5.
// BM_SysexPacketToSysexin: one 4,096-byte system-exclusive packet queued
// and delivered by the scheduler's poll to a "sysexin" whose outlet feeds a
// counting object, against a loop calling that same outlet 4,096 times; the
// requirement is at most 1.3, with one allocation a delivery (the bytes'
// copy the receivers share). "memory_layer_allocations" is the allocations
// of a delivery, averaged over the runs (a run of two or more counts 2).
#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "core/memory/alloc_failure.h"
#include "midiaudio/midiaudio_entries.h"
#include "support/object_box.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmidi.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// The loopback driver's own entry (tests/midiaudio/drivers/loopback_driver.c),
// linked in rather than loaded from a folder.
extern "C" void ext_main(void *resources);

namespace qor_midi_raw_bench {

void layer() {
    if (!sysmidi_getinstance())
        sysmidi_init();
    midiaudio_initclasses();
}

// ---- "midiout" to the loopback driver ----

const int kLists = qor::bench::sized(1000, 20);

struct Output {
    object *driver = nullptr;
    t_midiportinfo *out = nullptr;
    object *patcher = nullptr;
    object *midiout = nullptr;
};

// The driver made as the layer makes its drivers (the layer named while
// it is made), its ports set up, and a "midiout" box on its output.
Output &output() {
    static Output o;
    if (o.midiout)
        return o;
    layer();
    symbol *named = gensym("#SM_DI");
    object *before = named->thing;
    named->thing = sysmidi_getinstance();
    ext_main(nullptr);
    o.driver = static_cast<object *>(object_new(gensym("nobox"), gensym("qortest_loopdriver")));
    named->thing = before;
    if (!o.driver)
        return o;
    object_method(o.driver, gensym("setup"), sysmidi_getinstance());
    o.out = sysmidi_nametoport(gensym("Loop Out"), 0);
    o.patcher = qor::bench::new_patcher();
    object *box = qor::test::make_object_box(o.patcher, "midiout");
    o.midiout = box ? jbox_get_object(box) : nullptr;
    if (o.midiout) {
        atom name;
        atom_setsym(&name, gensym("Loop Out"));
        typedmess(o.midiout, gensym("port"), 1, &name);
    }
    return o;
}

// What the driver looped back onto its input, taken off the ring so that
// both sides start from an empty one.
void drain() {
    while (sysmidi_haspacket())
        sched_poll(1);
}

void BM_MidiOutListToLoopbackDriver(benchmark::State &state) {
    Output &o = output();
    if (!o.midiout || !o.out) {
        state.SkipWithError("no loopback driver or midiout box");
        return;
    }
    auto *driver = reinterpret_cast<t_mididriver *>(o.out->driver);
    atom bytes[3];
    atom_setlong(bytes, 144);
    atom_setlong(bytes + 1, 60);
    atom_setlong(bytes + 2, 100);
    symbol *list = gensym("list");
    qor::bench::RatioTimer timer(state, kLists, "list", "direct");
    for (auto _ : state) {
        drain();
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < kLists; ++i)
                typedmess(o.midiout, list, 3, bytes);
        });
        drain();
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < kLists; ++i) {
                driver->send(o.driver, o.out, 1, 144, 0, 0);
                driver->send(o.driver, o.out, 1, 60, 0, 0);
                driver->send(o.driver, o.out, 1, 100, 0, 0);
            }
        });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_MidiOutListToLoopbackDriver)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- a system-exclusive packet to "sysexin" ----

constexpr int kSysexBytes = 4096;

struct Counter {
    object ob;
    qlong ints;
    qlong sum;
};

__attribute__((noinline)) void *counter_int(Counter *x, qlong v) {
    x->ints++;
    x->sum += v;
    __asm__ __volatile__("" ::: "memory");
    return nullptr;
}

qorclass *counter_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("bench_byte_counter", nullptr, nullptr, sizeof(Counter), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(counter_int)),
                        "int", ATOM_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct Sysex {
    t_midiportinfo *port = nullptr;
    object *patcher = nullptr;
    object *sysexin = nullptr;
    Counter *counter = nullptr;
    std::vector<unsigned char> packet;
};

Sysex &sysex() {
    static Sysex d;
    if (d.sysexin)
        return d;
    layer();
    d.port = sysmidi_createport(sysmidi_uniqueid(), nullptr, gensym("benchsysex"), nullptr, 1,
                                SYSMIDI_PORT_ENABLED);
    d.port->mappingenabled = 0;
    d.patcher = qor::bench::new_patcher();
    d.counter = static_cast<Counter *>(object_alloc(counter_class()));
    object *box = qor::test::make_object_box(d.patcher, "sysexin benchsysex");
    d.sysexin = box ? jbox_get_object(box) : nullptr;
    if (d.sysexin)
        outlet_add(outlet_nth(d.sysexin, 0), d.counter);
    d.packet.resize(kSysexBytes);
    d.packet.front() = 0xF0;
    for (int i = 1; i < kSysexBytes - 1; ++i)
        d.packet[size_t(i)] = static_cast<unsigned char>(i & 0x7F);
    d.packet.back() = 0xF7;
    return d;
}

void queue_and_poll(Sysex &d) {
    sysmidi_enqbigpacket(d.port, d.packet.data(), qlong(d.packet.size()), 1, 0.0);
    while (sysmidi_haspacket())
        sched_poll(1);
}

void call_outlet(Sysex &d, outlet *o) {
    for (unsigned char b : d.packet)
        outlet_int(o, b);
}

void BM_SysexPacketToSysexin(benchmark::State &state) {
    Sysex &d = sysex();
    if (!d.sysexin) {
        state.SkipWithError("no sysexin box");
        return;
    }
    outlet *o = outlet_nth(d.sysexin, 0);
    const qlong before = d.counter->ints;
    queue_and_poll(d); // the ring grows to hold the packet once
    if (d.counter->ints - before != kSysexBytes) {
        state.SkipWithError(("the packet did not reach the counting object whole: " + std::to_string(d.counter->ints - before)).c_str());
        return;
    }
    qor::bench::RatioTimer timer(state, kSysexBytes, "byte", "outlet");
    qlong allocations = 0;
    const qlong counted = d.counter->ints;
    for (auto _ : state) {
        // The copy passes; a second allocation would take the failure.
        qor::alloc_fail_next(1, 1);
        const double ours = qor::bench::seconds([&] { queue_and_poll(d); });
        allocations += 2 - qor::alloc_failures_left();
        qor::alloc_fail_next(0);
        const double theirs = qor::bench::seconds([&] { call_outlet(d, o); });
        timer.add(ours, theirs);
    }
    state.counters["memory_layer_allocations"] =
        state.iterations() ? double(allocations) / double(state.iterations()) : 0.0;
    // Each run's packet and each run's loop, all counted.
    state.counters["bytes_per_run"] =
        state.iterations() ? double(d.counter->ints - counted) / double(state.iterations()) : 0.0;
}
BENCHMARK(BM_SysexPacketToSysexin)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace qor_midi_raw_bench
