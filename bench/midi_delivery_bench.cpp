// Incoming note-ons reaching "notein" boxes: 10,000 packets queued on one
// port and delivered by the scheduler's poll to 16 "notein" boxes, one
// listening to the packets' channel, against calling the same 16 boxes'
// "input" method for each packet with atoms made beforehand. "ratio" is
// delivery time over direct-call time; the requirement is at most 1.5.
// "memory_layer_allocations" counts the runs in which delivery allocated
// at all (the ring grows once, before timing).
#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "bench/bench_sink.h"

#include "core/memory/alloc_failure.h"
#include "midiaudio/midiaudio_entries.h"
#include "support/object_box.h"

#include "qor/atom.h"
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

namespace {

const int kPackets = qor::bench::sized(10000, 200);
constexpr int kBoxes = 16;

struct Delivery {
    t_midiportinfo *port = nullptr;
    object *patcher = nullptr;
    std::vector<object *> boxes;
    qor::bench::Sink *sink = nullptr;
};

// Made once and kept, like a loaded patch.
Delivery &delivery() {
    static Delivery d;
    if (d.port)
        return d;
    if (!sysmidi_getinstance())
        sysmidi_init();
    midiaudio_initclasses();
    d.port = sysmidi_createport(sysmidi_uniqueid(), nullptr, gensym("benchkeys"), nullptr, 1,
                                SYSMIDI_PORT_ENABLED);
    d.port->mappingenabled = 0;
    d.patcher = qor::bench::new_patcher();
    d.sink = qor::bench::sink_new();
    for (int channel = 1; channel <= kBoxes; ++channel) {
        const std::string text = "notein benchkeys " + std::to_string(channel);
        object *box = qor::test::make_object_box(d.patcher, text.c_str());
        object *x = jbox_get_object(box);
        outlet_add(outlet_nth(x, 0), d.sink);
        d.boxes.push_back(x);
    }
    return d;
}

const unsigned char kNoteOn[3] = {0x90, 60, 100}; // channel 1: the first box's

void queue_and_poll(Delivery &d) {
    for (int i = 0; i < kPackets; ++i)
        sysmidi_enqbigpacket(d.port, kNoteOn, 3, 1, 0.0);
    while (sysmidi_haspacket())
        sched_poll(1);
}

void call_inputs(Delivery &d, atom *atoms) {
    symbol *input = gensym("input");
    for (int i = 0; i < kPackets; ++i)
        for (object *x : d.boxes)
            typedmess(x, input, 4, atoms);
}

void BM_MidiNoteOnsToSixteenNoteins(benchmark::State &state) {
    Delivery &d = delivery();
    atom atoms[4];
    atom_setobj(atoms, d.port);
    atom_setlong(atoms + 1, kNoteOn[1]);
    atom_setlong(atoms + 2, kNoteOn[2]);
    atom_setlong(atoms + 3, 1);
    queue_and_poll(d); // the ring grows to hold a burst once
    qor::bench::RatioTimer timer(state, kPackets, "packet", "direct");
    qlong allocating_runs = 0;
    for (auto _ : state) {
        qor::alloc_fail_next(1, 0);
        const double ours = qor::bench::seconds([&] { queue_and_poll(d); });
        allocating_runs += 1 - qor::alloc_failures_left();
        qor::alloc_fail_next(0);
        const double theirs = qor::bench::seconds([&] { call_inputs(d, atoms); });
        timer.add(ours, theirs);
    }
    state.counters["memory_layer_allocations"] = double(allocating_runs);
}
BENCHMARK(BM_MidiNoteOnsToSixteenNoteins)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
