// Recorded MIDI: the byte parser, byte-by-byte assembly and reading a MIDI
// file, each against the plainest code doing the same work.
// BM_MidiparseBytes: 1,000,000 bytes of running-status notes and
// controllers through "midiparse"'s int method, outlets unconnected,
// against a plain loop with the same state machine calling an empty
// function per message; the requirement is a ratio of at most 3.
// BM_AddbyteMessages: 100,000 three-byte messages assembled by the MIDI
// file object's "addbyte", against adding the same prebuilt toolkit
// messages to a toolkit sequence; at most 1.5.
// BM_ReadMidiFile: "read" of a 2 MB file of 16 tracks, against the
// toolkit's reader, its conversion to seconds and the merge of the tracks
// called directly; at most 1.1.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "midiaudio/midiaudio_entries.h"
#include "midiaudio/sequencing/jmidifile.h"

#include "qor/atom.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace qor_midi_sequencing_bench {

// ---- the parser ----

const size_t kBytes = size_t(qor::bench::sized(1000000, 3000));

// Notes and controllers, each kind a run under one status byte.
std::vector<qlong> stream() {
    std::vector<qlong> bytes;
    bytes.reserve(kBytes);
    while (bytes.size() < kBytes) {
        bytes.push_back(bytes.size() % 2 ? 0xB0 : 0x90);
        for (int i = 0; i < 64 && bytes.size() + 2 <= kBytes; i++) {
            bytes.push_back(i);
            bytes.push_back(100);
        }
    }
    bytes.resize(kBytes);
    return bytes;
}

__attribute__((noinline)) void heard(qlong, qlong, qlong) { benchmark::ClobberMemory(); }

// The same state machine with nothing behind it.
struct PlainParser {
    qlong status = -1, pending = -1;
    void byte(qlong v) {
        if (v >= 128) {
            status = v & 0xFF;
            pending = -1;
            return;
        }
        if (status < 128 || status >= 240)
            return;
        const qlong kind = status & 0xF0;
        if (kind == 0xC0 || kind == 0xD0) {
            heard(status, v, 0);
            return;
        }
        if (pending < 0) {
            pending = v;
            return;
        }
        heard(status, pending, v);
        pending = -1;
    }
};

void BM_MidiparseBytes(benchmark::State &state) {
    midiparse_initclass();
    static object *parser = static_cast<object *>(object_new(gensym("box"), gensym("midiparse")));
    if (!parser) {
        state.SkipWithError("no midiparse");
        return;
    }
    auto intmethod = reinterpret_cast<void (*)(object *, qlong)>(object_getmethod(parser, gensym("int")));
    const std::vector<qlong> bytes = stream();
    qor::bench::RatioTimer timer(state, double(kBytes), "byte", "plain");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (qlong b : bytes)
                intmethod(parser, b);
        });
        PlainParser plain;
        const double theirs = qor::bench::seconds([&] {
            for (qlong b : bytes)
                plain.byte(b);
        });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_MidiparseBytes)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- assembling ----

const int kMessages = qor::bench::sized(100000, 500);

void BM_AddbyteMessages(benchmark::State &state) {
    jmidifile_initclass();
    std::vector<juce::MidiMessage> prebuilt;
    std::vector<t_midifile_byte> bytes;
    for (int i = 0; i < kMessages; i++) {
        const double ms = i * 2.0;
        const unsigned char m[3] = {0x90, static_cast<unsigned char>(i % 128), 100};
        prebuilt.emplace_back(m[0], m[1], m[2], ms);
        for (unsigned char b : m)
            bytes.push_back({ms, b});
    }
    qor::bench::RatioTimer timer(state, kMessages, "message", "sequence");
    for (auto _ : state) {
        auto *x = static_cast<t_jmidifile *>(object_new(gensym("nobox"), gensym("jmidifile")));
        const double ours = qor::bench::seconds([&] {
            for (const t_midifile_byte &b : bytes)
                jmidifile_addbyte(x, &b);
        });
        object_free(x);
        juce::MidiMessageSequence seq;
        const double theirs = qor::bench::seconds([&] {
            for (const juce::MidiMessage &m : prebuilt)
                seq.addEvent(m);
        });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_AddbyteMessages)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- reading a file ----

const int kTracks = 16;
const int kNotesPerTrack = qor::bench::sized(22000, 100);

std::string big_file() {
    static std::string name;
    if (!name.empty())
        return name;
    juce::MidiFile file;
    file.setTicksPerQuarterNote(480);
    juce::MidiMessageSequence tempo;
    for (int i = 0; i < 64; i++)
        tempo.addEvent(juce::MidiMessage::tempoMetaEvent(400000 + i * 1000), i * 4800.0);
    file.addTrack(tempo);
    for (int t = 1; t < kTracks; t++) {
        juce::MidiMessageSequence seq;
        for (int i = 0; i < kNotesPerTrack; i++) {
            const int note = 36 + (i + t) % 48;
            seq.addEvent(juce::MidiMessage::noteOn(t, note, juce::uint8(90)), i * 60.0 + t);
            seq.addEvent(juce::MidiMessage::noteOff(t, note, juce::uint8(0)), i * 60.0 + t + 40);
        }
        file.addTrack(seq);
    }
    char temp[] = "/tmp/qor_midi_bench_XXXXXX";
    const int fd = mkstemp(temp);
    if (fd < 0)
        return {};
    close(fd);
    juce::File target(temp);
    {
        juce::FileOutputStream out(target);
        out.setPosition(0);
        out.truncate();
        file.writeTo(out, 1);
    }
    name = temp;
    return name;
}

void BM_ReadMidiFile(benchmark::State &state) {
    jmidifile_initclass();
    const std::string name = big_file();
    if (name.empty()) {
        state.SkipWithError("no file");
        return;
    }
    state.counters["file_bytes"] = double(juce::File(name).getSize());
    qor::bench::RatioTimer timer(state, 1, "file", "toolkit");
    auto *x = static_cast<t_jmidifile *>(object_new(gensym("nobox"), gensym("jmidifile")));
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            if (jmidifile_read(x, name.c_str(), 0) != 0)
                state.SkipWithError("read failed");
        });
        const double theirs = qor::bench::seconds([&] {
            juce::FileInputStream in{juce::File(name)};
            juce::MidiFile file;
            file.readFrom(in, true);
            file.convertTimestampTicksToSeconds();
            juce::MidiMessageSequence merged;
            for (int t = 0; t < file.getNumTracks(); t++)
                merged.addSequence(*file.getTrack(t), 0.0);
            merged.updateMatchedPairs();
            benchmark::DoNotOptimize(merged.getNumEvents());
        });
        timer.add(ours, theirs);
    }
    object_free(x);
}
BENCHMARK(BM_ReadMidiFile)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace qor_midi_sequencing_bench
