// Sound files: the sound-file object's "readfloats" (interleaved stereo,
// and the mono mix) against the toolkit's reader into two float buffers
// and a plain loop; its "playsamples" at speed 1.5 in 64-frame blocks
// against pulling the same transport and resampler chain directly; and
// sndfile_info over 1,000 WAVE and AIFF files against opening each and
// reading its first 64 bytes. "ratio" is ours over the baseline.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "files/files_entries.h"
#include "midiaudio/soundfiles/jsoundfile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/sndfile.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int kRate = 44100;
const int kFrames = qor::bench::sized(10 * kRate, kRate / 10); // 10 s of stereo
const int kFiles = qor::bench::sized(1000, 20);
// At speed 1.5, 4,000 blocks of 64 frames take 384,000 source frames, less than the 441,000 in the
// file. The position carries over from one pass to the next, so later passes run over the end,
// which is why both sides loop.
const int kBlocks = qor::bench::sized(4000, 50);

// 10 s of a stereo 24-bit WAVE file, made by the toolkit's writer.
const juce::MemoryBlock &wave24() {
    // Built on the first call and kept for the whole run. The toolkit's readers work on these
    // bytes without a copy of their own, so the block has to outlive them.
    static juce::MemoryBlock bytes = [] {
        juce::MemoryBlock block;
        auto *out = new juce::MemoryOutputStream(block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::WavAudioFormat().createWriterFor(out, kRate, 2, 24, {}, 0));
        juce::AudioBuffer<float> tone(2, kFrames);
        for (int i = 0; i < kFrames; ++i) {
            tone.setSample(0, i, float(std::sin(i * 0.01)) * 0.5f);
            tone.setSample(1, i, float(std::cos(i * 0.013)) * 0.5f);
        }
        writer->writeFromAudioSampleBuffer(tone, 0, kFrames);
        // Destroying the writer completes the header and ends the stream it owns, which trims the
        // block to the bytes written. This has to happen before the block is returned.
        writer.reset();
        return block;
    }();
    return bytes;
}

// The caller owns the result and ends it with object_free. Callers pass 0 when they only read
// floats, and two blocks' worth of frames when they play. The class is set up before object_new
// looks it up by name.
jsoundfile *opened(int playback_frames) {
    jsoundfile_initclass();
    auto *x = static_cast<jsoundfile *>(object_new(gensym("nobox"), gensym("jsoundfile")));
    const juce::MemoryBlock &bytes = wave24();
    qor::sndfile::jsoundfile_openmemory(x, bytes.getData(), bytes.getSize(), 2, playback_frames);
    return x;
}

// The reader owns its stream, and the last argument has the stream deleted if no reader can be
// made. The stream only points into the shared bytes.
std::unique_ptr<juce::AudioFormatReader> toolkit_reader() {
    const juce::MemoryBlock &bytes = wave24();
    return std::unique_ptr<juce::AudioFormatReader>(juce::WavAudioFormat().createReaderFor(
        new juce::MemoryInputStream(bytes.getData(), bytes.getSize(), false), true));
}

// Times one whole-file read per pass on each side. Both outputs have room for stereo, so the mono
// mix fills just the first half of each. Opening the object and the reader stays outside the
// timing.
void read_floats(benchmark::State &state, int channels) {
    jsoundfile *x = opened(0);
    std::unique_ptr<juce::AudioFormatReader> reader = toolkit_reader();
    std::vector<float> ours(size_t(kFrames) * 2), theirs(size_t(kFrames) * 2);
    juce::AudioBuffer<float> planes(2, kFrames);
    qor::bench::RatioTimer timer(state, kFrames, "frame", "reader");
    for (auto _ : state) {
        const double a = qor::bench::seconds(
            [&] { qor::sndfile::jsoundfile_readfloats(x, ours.data(), 0, uint32_t(kFrames), channels); });
        const double b = qor::bench::seconds([&] {
            // The toolkit delivers one plane per channel, so the baseline has to mix or interleave
            // them itself, and that loop is part of its time.
            reader->read(&planes, 0, kFrames, 0, true, true);
            const float *l = planes.getReadPointer(0), *r = planes.getReadPointer(1);
            // Mono averages the planes: 0.2 and 0.4 give 0.3. Stereo puts frame 3 at indexes 6 and
            // 7.
            if (channels == 1)
                for (int i = 0; i < kFrames; ++i)
                    theirs[size_t(i)] = (l[i] + r[i]) * 0.5f;
            else
                for (int i = 0; i < kFrames; ++i) {
                    theirs[2 * size_t(i)] = l[i];
                    theirs[2 * size_t(i) + 1] = r[i];
                }
        });
        // Nothing reads the results, so these keep the optimiser from dropping the work that
        // filled them.
        benchmark::DoNotOptimize(ours.data());
        benchmark::DoNotOptimize(theirs.data());
        timer.add(a, b);
    }
    object_free(&x->ob);
}

void BM_SoundFileReadFloatsStereo(benchmark::State &state) { read_floats(state, 2); }
BENCHMARK(BM_SoundFileReadFloatsStereo)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SoundFileReadFloatsMonoMix(benchmark::State &state) { read_floats(state, 1); }
BENCHMARK(BM_SoundFileReadFloatsMonoMix)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SoundFilePlaySamples(benchmark::State &state) {
    constexpr int kBlock = 64;
    jsoundfile *x = opened(2 * kBlock);
    double rate = kRate;
    // Message arguments travel as pointers: the block size is cast into one, while the rate and
    // the speed, being doubles, go by address. Preparing comes before the start, as in the direct
    // chain below.
    object_method(&x->ob, gensym("preparetoplay"), reinterpret_cast<void *>(qlong(kBlock)), &rate);
    double speed = 1.5;
    object_method(&x->ob, gensym("speed"), &speed);
    object_method(&x->ob, gensym("loop"), reinterpret_cast<void *>(qlong(1)));
    object_method(&x->ob, gensym("start"));
    std::vector<double> left(kBlock), right(kBlock);
    double *outputs[] = {left.data(), right.data()};

    // The same chain, pulled directly.
    std::unique_ptr<juce::AudioFormatReader> reader = toolkit_reader();
    // The source does not own the reader. Reader, source, transport and resampler are declared in
    // that order, so each is destroyed before the one it pulls from.
    juce::AudioFormatReaderSource source(reader.get(), false);
    source.setLooping(true);
    juce::AudioTransportSource transport;
    // No read-ahead and no thread, so file reading happens inside the timed pull. A source rate of
    // 0 turns off the transport's own rate correction, leaving the resampler as the only one in
    // the chain.
    transport.setSource(&source, 0, nullptr, 0, 2);
    transport.setLooping(true);
    juce::ResamplingAudioSource resampler(&transport, false, 2);
    resampler.setResamplingRatio(1.5);
    // Preparing the resampler prepares the transport behind it as well. At ratio 1.5 a 64-frame
    // block draws about 96 source frames.
    resampler.prepareToPlay(kBlock, kRate);
    transport.start();
    juce::AudioBuffer<float> block(2, 2 * kBlock);
    juce::AudioSourceChannelInfo info(&block, 0, kBlock);

    qor::bench::RatioTimer timer(state, kBlocks, "block", "chain");
    for (auto _ : state) {
        const double a = qor::bench::seconds([&] {
            for (int i = 0; i < kBlocks; ++i)
                qor::sndfile::jsoundfile_playsamples(x, 2, kBlock, outputs);
        });
        const double b = qor::bench::seconds([&] {
            for (int i = 0; i < kBlocks; ++i) {
                // Alternates between the halves of the 128-frame buffer: even blocks start at 0,
                // odd ones at 64.
                info.startSample = (i & 1) * kBlock;
                resampler.getNextAudioBlock(info);
            }
        });
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(block.getReadPointer(0));
        timer.add(a, b);
    }
    transport.setSource(nullptr);
    object_free(&x->ob);
}
BENCHMARK(BM_SoundFilePlaySamples)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1,000 headers, half WAVE and half AIFF, each with a little data.
struct HeaderFolder {
    HeaderFolder() {
        // A writable array, because mkdtemp replaces the X's in place.
        char name[] = "/tmp/qor_bench_sndinfo_XXXXXX";
        dir = mkdtemp(name);
        path_frompathname(dir.c_str(), &path, nullptr);
        for (int i = 0; i < kFiles; ++i) {
            // Even indexes are WAVE and odd ones AIFF. The benchmark works out each file's type
            // from the same parity, so the two must change together.
            const bool wave = i % 2 == 0;
            names.push_back("f" + std::to_string(i) + (wave ? ".wav" : ".aif"));
            filehandle fh = nullptr;
            path_createsysfile(names.back().c_str(), path, 0, &fh);
            // The 400 given here matches the 400 zero bytes written after the header.
            sndfile_writeheader(fh, wave ? FOURCC('W', 'A', 'V', 'E') : FOURCC('A', 'I', 'F', 'F'),
                                400, 2, 2, kRate, SNDFILE_FORMAT_NONE);
            char zeros[400] = {};
            qlong n = sizeof zeros;
            sysfile_write(fh, &n, zeros);
            sysfile_close(fh);
        }
    }
    ~HeaderFolder() { std::filesystem::remove_all(dir); }
    std::string dir;
    int16_t path = 0;
    std::vector<std::string> names;
};

void BM_SndfileInfoOverManyFiles(benchmark::State &state) {
    fileformat_init();
    // Static, because the library may call this function several times while it settles the
    // iteration count. The files are made once and removed when the process exits.
    static HeaderFolder folder;
    qor::bench::RatioTimer timer(state, kFiles, "file", "open_read64");
    for (auto _ : state) {
        qlong channels = 0;
        const double a = qor::bench::seconds([&] {
            for (int i = 0; i < kFiles; ++i) {
                t_sndfileinfo info;
                const uint32_t type = i % 2 == 0 ? FOURCC('W', 'A', 'V', 'E') : FOURCC('A', 'I', 'F', 'F');
                if (sndfile_info(folder.names[size_t(i)].c_str(), folder.path, type, &info) == 0)
                    channels += info.channels;
            }
        });
        const double b = qor::bench::seconds([&] {
            char bytes[64];
            for (int i = 0; i < kFiles; ++i) {
                const int fd = ::open((folder.dir + "/" + folder.names[size_t(i)]).c_str(), O_RDONLY);
                if (fd >= 0) {
                    // Byte 22 exists only if at least 23 bytes were read. Its value has no meaning
                    // for the result; adding it to the sum just puts the bytes read to use.
                    channels += ::read(fd, bytes, sizeof bytes) > 22 ? bytes[22] : 0;
                    ::close(fd);
                }
            }
        });
        benchmark::DoNotOptimize(channels);
        timer.add(a, b);
    }
}
BENCHMARK(BM_SndfileInfoOverManyFiles)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
