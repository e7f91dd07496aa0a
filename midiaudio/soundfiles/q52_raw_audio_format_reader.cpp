/*
** midiaudio/soundfiles/q52_raw_audio_format_reader.cpp
** Reading raw big-endian 32-bit samples.
*/
#include "midiaudio/soundfiles/q52_raw_audio_format_reader.h"

#include <algorithm>
#include <cstring>

namespace qor::sndfile {

// Presents a headerless stream as one channel of integers, four bytes to a frame. The length
// starts at 0, so reads give silence until the owner sets it. Reads share the stream's position
// and one byte buffer, so they must not overlap.
Q52RawAudioFormatReader::Q52RawAudioFormatReader(juce::InputStream *stream)
    : juce::AudioFormatReader(stream, kRawFormatName) {
    sampleRate = 44100;
    bitsPerSample = 32;
    numChannels = 1;
    usesFloatingPointData = false;
    lengthInSamples = 0;
}

bool Q52RawAudioFormatReader::readSamples(int *const *dest, int numDest, int offset,
                                          juce::int64 start, int count) {
    // Frames past the end are silence; a start past the end reads none.
    const juce::int64 remaining = std::max<juce::int64>(0, lengthInSamples - std::max<juce::int64>(start, 0));
    // With length 100, start 90 and count 20, all 20 frames are zeroed, then count drops to 10 and
    // only those are read over the zeros.
    if (remaining < count) {
        for (int c = 0; c < numDest; ++c)
            if (dest[c])
                std::memset(dest[c] + offset, 0, sizeof(int) * size_t(count));
        count = int(remaining);
    }
    if (count <= 0 || start < 0 || numDest < 1 || !dest[0])
        return true;
    if (room_ < count) {
        bytes_.realloc(size_t(count) * 4);
        room_ = count;
    }
    input->setPosition(start * 4);
    // Dividing by 4 drops a trailing partial frame: 10 bytes give 2 frames, and the rest is zeroed
    // below.
    const int got = input->read(bytes_, count * 4) / 4;
    int *out = dest[0] + offset;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes_.get());
    for (int i = 0; i < got; ++i, b += 4)
        out[i] = int(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
    if (got < count)
        std::memset(out + got, 0, sizeof(int) * size_t(count - got));
    return true;
}

} // namespace qor::sndfile
