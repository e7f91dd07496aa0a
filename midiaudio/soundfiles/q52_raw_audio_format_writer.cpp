/*
** midiaudio/soundfiles/q52_raw_audio_format_writer.cpp
** Writing raw big-endian samples.
*/
#include "midiaudio/soundfiles/q52_raw_audio_format_writer.h"

#include "midiaudio/soundfiles/q52_raw_audio_format_reader.h"

#include <cmath>
#include <cstring>

namespace qor::sndfile {

// Packs separate channels of 32-bit words into interleaved big-endian samples and sends each block
// to the stream in one write, with no header. With floats set the words hold float bit patterns,
// which pass unchanged at 32 bits. That flag is also what isFloatingPoint reports, and
// jsoundfile_writefloats prepares its words by it.
Q52RawAudioFormatWriter::Q52RawAudioFormatWriter(juce::OutputStream *stream, double rate,
                                                 unsigned int channels, unsigned int bits,
                                                 bool floats)
    : juce::AudioFormatWriter(stream, kRawFormatName, rate, channels, bits) {
    usesFloatingPointData = floats;
}

bool Q52RawAudioFormatWriter::write(const int **samples, int count) {
    if (count <= 0)
        return true;
    const int bytes = int(bitsPerSample / 8);
    if (bytes < 1 || bytes > 4)
        return false;
    const size_t size = size_t(count) * numChannels * size_t(bytes);
    bytes_.ensureSize(size);
    auto *out = static_cast<unsigned char *>(bytes_.getData());
    for (int i = 0; i < count; ++i)
        for (unsigned int c = 0; c < numChannels; ++c) {
            uint32_t v = samples[c] ? uint32_t(samples[c][i]) : 0;
            if (usesFloatingPointData && bytes != 4) {
                // Floats asked for at a depth floats do not have: as integers.
                float f;
                std::memcpy(&f, &v, 4);
                // A sample of 0.5 becomes 0x3FFFFFFF, stored at 16 bits as 3F FF. A NaN comes out
                // of fmin as 1.0, so the integer conversion stays in range.
                v = uint32_t(int32_t(std::fmax(-1.0, std::fmin(1.0, double(f))) * 2147483647.0));
            }
            for (int k = 0; k < bytes; ++k)
                *out++ = uint8_t(v >> (24 - 8 * k));
        }
    return output->write(bytes_.getData(), size);
}

} // namespace qor::sndfile
