/*
** midiaudio/soundfiles/jsoundfile_io.cpp
** The sound-file object's frames as floats: read (a mono mix or
** interleaved channels) and written as a whole new file. A new file is
** made in memory and then put in the old one's place in one step, so a
** failed write leaves the old file as it was.
*/
#include "midiaudio/soundfiles/float_aiff_writer.h"
#include "midiaudio/soundfiles/jsoundfile.h"
#include "midiaudio/soundfiles/q52_raw_audio_format.h"

#include "files/handles/sysfile_atomic.h"
#include "qor/post.h"

#include <algorithm>
#include <cstring>

namespace qor::sndfile {
namespace {

constexpr int kChunk = 4096;        // frames read at a time, at most
constexpr int kScratch = 1 << 16;   // words of the channel buffers, at most
constexpr float kIntScale = 1.0f / 2147483648.0f;

float sample_value(int word, bool floats) {
    if (floats) {
        float f;
        std::memcpy(&f, &word, 4);
        return f;
    }
    return float(word) * kIntScale;
}

juce::AudioFormatWriter *writer_for(jsoundfile *x, juce::OutputStream *out, int channels,
                                    int bits, bool floats) {
    const double rate = x->samplerate;
    const auto count = unsigned(channels);
    switch (x->format) {
    case FOURCC('A', 'I', 'F', 'F'):
        if (floats)
            return FloatAiffWriter::create(out, rate, count, unsigned(bits));
        return juce::AiffAudioFormat().createWriterFor(out, rate, count, bits, {}, 0);
    case FOURCC('F', 'L', 'A', 'C'):
        return juce::FlacAudioFormat().createWriterFor(out, rate, count, bits, {}, 0);
    case FOURCC('W', 'A', 'V', 'E'):
        return juce::WavAudioFormat().createWriterFor(out, rate, count, bits, {}, 0);
    }
    return Q52RawAudioFormat().createWriterForFloat(out, rate, count, bits, floats);
}

int32_t clipped(float v) {
    const double c = std::clamp(double(v), -1.0, 1.0);
    return int32_t(c * 2147483647.0);
}

} // namespace

void jsoundfile_readfloats(jsoundfile *x, float *dest, uint32_t start, uint32_t count,
                           int channels) {
    if (!x->isopen || !dest || count == 0 || channels <= 0)
        return;
    juce::AudioFormatReader &reader = *x->reader;
    const int file_channels = int(reader.numChannels);
    const bool mix = channels == 1 && file_channels > 1;
    const int read_channels = mix ? file_channels : channels;
    const bool floats = reader.usesFloatingPointData || x->forcefloat;
    // A header may claim tens of thousands of channels: the chunk shrinks
    // so that the buffers stay small.
    const int chunk = std::max(1, std::min(kChunk, kScratch / read_channels));
    x->scratch.resize(size_t(read_channels) * size_t(chunk));
    int *buffers[64];
    std::vector<int *> many;
    int **words = buffers;
    if (read_channels > 64) {
        many.resize(size_t(read_channels));
        words = many.data();
    }
    for (int c = 0; c < read_channels; ++c)
        words[c] = x->scratch.data() + size_t(c) * size_t(chunk);
    for (uint32_t done = 0; done < count;) {
        const int n = int(std::min<uint32_t>(uint32_t(chunk), count - done));
        if (!reader.read(words, read_channels, juce::int64(start) + done, n, true)) {
            cpost("jsoundfile fail\n");
            return;
        }
        float *out = dest + size_t(done) * size_t(mix ? 1 : channels);
        if (mix) {
            const float scale = 1.0f / float(file_channels);
            for (int i = 0; i < n; ++i) {
                float sum = 0;
                for (int c = 0; c < file_channels; ++c)
                    sum += sample_value(words[c][i], floats);
                out[i] = sum * scale;
            }
        } else {
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    out[i * channels + c] = sample_value(words[c][i], floats);
        }
        done += uint32_t(n);
    }
}

qerr jsoundfile_writefloats(jsoundfile *x, const float *frames, uint32_t count, int channels,
                            int bits, unsigned char isfloat) {
    if (!frames || count == 0 || channels <= 0)
        return QERR_GENERIC;
    if (!x->file || x->writename.empty()) {
        object_error(&x->ob, "jsoundfile_writefloats: could not create output stream. check "
                             "permissions of output directory.");
        return QERR_GENERIC;
    }
    if (bits == 0)
        bits = 24;
    // The writer owns the stream; the stream fills the block.
    juce::MemoryBlock file;
    file.ensureSize(size_t(count) * 4 * size_t(channels) + 1024);
    auto *out = new juce::MemoryOutputStream(file, false);
    std::unique_ptr<juce::AudioFormatWriter> writer(writer_for(x, out, channels, bits, isfloat));
    if (!writer) {
        delete out;
        object_error(&x->ob, "jsoundfile_writefloats: bogus format specified");
        return QERR_GENERIC;
    }
    // A float writer takes the floats themselves, an integer writer full
    // 32-bit integers, whatever the caller called its samples.
    const bool floats = writer->isFloatingPoint();
    std::vector<int> words(size_t(count) * size_t(channels));
    std::vector<const int *> planes(size_t(channels) + 1, nullptr);
    for (int c = 0; c < channels; ++c) {
        int *plane = words.data() + size_t(c) * count;
        planes[size_t(c)] = plane;
        for (uint32_t i = 0; i < count; ++i) {
            const float v = frames[size_t(i) * size_t(channels) + size_t(c)];
            if (floats && isfloat)
                std::memcpy(plane + i, &v, 4);
            else if (floats) {
                const float f = float(std::clamp(double(v), -1.0, 1.0));
                std::memcpy(plane + i, &f, 4);
            } else
                plane[i] = clipped(v);
        }
    }
    const bool written = writer->write(planes.data(), int(count));
    writer.reset(); // completes the file and frees the stream
    if (!written) {
        object_error(&x->ob, "jsoundfile_writefloats: not enough memory for file, try running in "
                             "64-bits");
        return QERR_GENERIC;
    }
    if (sysfile_writebytes_atomic(x->writename.c_str(), x->writepath, 0, file.getData(),
                                  file.getSize(), 0)) {
        object_error(&x->ob, "jsoundfile_writefloats: could not create output stream. check "
                             "permissions of output directory.");
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

} // namespace qor::sndfile
