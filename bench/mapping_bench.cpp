// An incoming control change through a device's mapping table of 1,000
// MIDI mappings (one controller each) against the least any dispatch
// must do: one hash look-up of the control's source name (as text) and
// the parameter set by its long name. "ratio" is ours over that; "heap_bytes"
// is what the heap grew by over the timed events after warm-up (read as
// clock_bench reads it), which must be 0: an event allocates nothing.
// Naming a MIDI message is timed apart against one snprintf of the same
// form.
#include "parameters/api/parameter_api.h"
#include "parameters/mapping/mapping_sources.h"
#include "parameters/mapping/parameter_map.h"
#include "parameters/record/param_object.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmidi.h"

#include "bench/bench_parameter_device.h"
#include "bench/bench_parameter_owner.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Owner = qor::bench::ParameterOwner;

size_t heap_in_use() { return mallinfo2().uordblks; }

// The controller and channel of the i-th mapping.
int controller_of(size_t i) { return int(i % 128); }
int channel_of(size_t i) { return int(i / 128); }

std::string source_of(size_t i) {
    char name[64];
    std::snprintf(name, sizeof name, "%d.ctrl.%d.chan.midi", controller_of(i), channel_of(i));
    return name;
}

// A device of parameters "P0" ... with a range of 0 to 127, each mapped
// from a controller of its own.
struct Device {
    qor::bench::ParameterDevice device;
    object *patcher;
    std::vector<Owner *> owners;
    // Source name -> parameter name: the baseline's one look-up.
    std::unordered_map<std::string, symbol *> by_source;
    std::vector<std::string> sources;
    explicit Device(size_t count)
        : device(count, [](size_t i) { return "P" + std::to_string(i); }),
          patcher(device.patcher) {
        parameter_map_init();
        for (size_t i = 0; i < device.records.size(); i++) {
            param_object *x = device.records[i];
            x->mmin = x->lmin = 0;
            x->mmax = x->lmax = 127;
            x->speedlim = 0;
            owners.push_back(reinterpret_cast<Owner *>(device.owners[i]));
            dictionary *d = dictionary_new();
            dictionary_appendsym(d, gensym("srctype"), gensym("midi"));
            dictionary_appendsym(d, gensym("srcname"), gensym(source_of(i).c_str()));
            dictionary_appendsym(d, gensym("dstname"), x->longname);
            dictionary_appendfloat(d, gensym("min"), 0);
            dictionary_appendfloat(d, gensym("zod"), 127);
            dictionary_appendlong(d, gensym("flags"), 2);
            parameter_map_docreate_direct(patcher, d);
            object_free(d);
            by_source[source_of(i)] = x->longname;
            sources.push_back(source_of(i));
        }
    }
};

void BM_MappingControlChange(benchmark::State &state) {
    Device device(qor::bench::sized<size_t>(1000, 40));
    const size_t n = device.owners.size();
    constexpr int kEvents = 64;
    std::vector<size_t> chosen;
    for (int i = 0; i < kEvents; i++)
        chosen.push_back((size_t(i) * 7919) % n);
    auto byte = [](int pass, int i) { return (unsigned char)((pass * 31 + i * 7) % 128); };
    auto event = [&](size_t which, unsigned char value) {
        midi_eventnotification e{3, (unsigned char)controller_of(which), value, channel_of(which),
                                 gensym("Keys"), 0};
        parameter_map_global_midievent(&e);
    };
    for (int i = 0; i < kEvents; i++) // warm-up: every look-up made once
        event(chosen[size_t(i)], 1);
    int pass = 0;
    int64_t heap_growth = 0;
    qor::bench::RatioTimer timer(state, kEvents, "event", "lookup_and_set");
    for (auto _ : state) {
        const size_t before = heap_in_use();
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < kEvents; i++)
                event(chosen[size_t(i)], byte(pass, i));
        });
        heap_growth += int64_t(heap_in_use()) - int64_t(before);
        pass++;
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < kEvents; i++) {
                symbol *target = device.by_source.find(device.sources[chosen[size_t(i)]])->second;
                atom a;
                atom_setfloat(&a, byte(pass, i));
                parameter_api_setvalue(device.patcher, target, 1, &a);
            }
        });
        timer.add(ours, theirs);
        pass++;
    }
    state.counters["heap_bytes"] = double(heap_growth);
    event(chosen[0], 100);
    if (device.owners[chosen[0]]->value != 100)
        state.SkipWithError("the control change did not reach its parameter");
}
BENCHMARK(BM_MappingControlChange)->UseManualTime();

void BM_MappingNameOfAMidiMessage(benchmark::State &state) {
    constexpr int kMessages = 256;
    std::vector<midi_eventnotification> messages;
    for (int i = 0; i < kMessages; i++)
        messages.push_back({(unsigned char)(i % 2 ? 3 : 1), (unsigned char)(i * 5 % 128), 64,
                            qlong(i % 16), gensym("Keys"), int16_t(i % 3)});
    char buffer[512];
    double value = 0;
    qlong byte = 0;
    bool note = false;
    for (const auto &m : messages) // every name made once: later ones are found
        qor::mapping::midi_event_name(m, buffer, sizeof buffer, value, byte, note);
    qor::bench::RatioTimer timer(state, kMessages, "name", "snprintf");
    size_t sink = 0;
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (const auto &m : messages)
                sink += size_t(qor::mapping::midi_event_name(m, buffer, sizeof buffer, value,
                                                             byte, note) != nullptr);
        });
        const double theirs = qor::bench::seconds([&] {
            for (const auto &m : messages)
                sink += size_t(std::snprintf(buffer, sizeof buffer, "%ld.%s.%ld.chan.%ld.port.midi",
                                             long(m.data1), m.kind == 3 ? "ctrl" : "note",
                                             long(m.channel), long(m.portnumber)));
        });
        timer.add(ours, theirs);
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_MappingNameOfAMidiMessage)->UseManualTime();

} // namespace
