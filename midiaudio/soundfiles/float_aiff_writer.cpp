/*
** midiaudio/soundfiles/float_aiff_writer.cpp
** Writing float AIFC files.
*/
#include "midiaudio/soundfiles/float_aiff_writer.h"

#include "qor/sndfile.h"
#include "qor/sysfile.h"

#include <cstring>

namespace qor::sndfile {

// Writes float samples as big-endian 32-bit or 64-bit words behind an AIFC header on a JUCE output
// stream. create puts out a header for zero samples, each successful write appends interleaved
// frames and adds their bytes to written_, and the destructor returns to start_ to write the
// header again with the final size. Any bit depth other than 64 becomes 32.
FloatAiffWriter::FloatAiffWriter(juce::OutputStream *stream, double rate, unsigned int channels,
                                 unsigned int bits)
    : juce::AudioFormatWriter(stream, "AIFF file", rate, channels, bits == 64 ? 64 : 32) {
    usesFloatingPointData = true;
    start_ = stream->getPosition();
}

FloatAiffWriter *FloatAiffWriter::create(juce::OutputStream *stream, double rate,
                                         unsigned int channels, unsigned int bits) {
    if (!stream || channels == 0)
        return nullptr;
    auto *writer = new FloatAiffWriter(stream, rate, channels, bits);
    if (!writer->header()) {
        // With output null, the destructor skips the second header and the base class has no
        // stream to delete.
        writer->output = nullptr; // the stream stays the caller's
        delete writer;
        return nullptr;
    }
    return writer;
}

FloatAiffWriter::~FloatAiffWriter() {
    if (output && output->setPosition(start_)) {
        header();
        // Writing the header leaves the position in front of the samples, so it is moved back to
        // their end.
        output->setPosition(start_ + 72 + written_);
    }
}

bool FloatAiffWriter::header() {
    unsigned char bytes[128];
    filehandle fh = nullptr;
    if (sysfile_openptrsize(reinterpret_cast<char *>(bytes), sizeof bytes, SYSFILE_WRITABLE, &fh))
        return false;
    const int32_t size = int32_t(bitsPerSample / 8);
    const qerr err = sndfile_writeheader(fh, FOURCC('A', 'I', 'F', 'F'), written_,
                                         int32_t(numChannels), size, int32_t(sampleRate),
                                         size == 8 ? SNDFILE_FORMAT_FLOAT64 : SNDFILE_FORMAT_FLOAT32);
    // The handle's position after the header is its length, so only the filled part of the array
    // goes out.
    qlong length = 0;
    sysfile_getpos(fh, &length);
    sysfile_close(fh);
    return !err && output->write(bytes, size_t(length));
}

bool FloatAiffWriter::write(const int **samples, int count) {
    if (count <= 0)
        return true;
    const size_t size = bitsPerSample / 8;
    const size_t total = size_t(count) * numChannels * size;
    bytes_.ensureSize(total);
    auto *out = static_cast<unsigned char *>(bytes_.getData());
    for (int i = 0; i < count; ++i)
        for (unsigned int c = 0; c < numChannels; ++c) {
            float f = 0;
            // A null channel is written as silence.
            if (samples[c])
                std::memcpy(&f, samples[c] + i, 4);
            uint64_t bits = 0;
            if (size == 8) {
                const double d = f;
                std::memcpy(&bits, &d, 8);
            } else {
                uint32_t b32;
                std::memcpy(&b32, &f, 4);
                // The pattern sits in the top half so that one loop serves both sizes: 1.0f is
                // 3F800000, and the shifts 56, 48, 40 and 32 give 3F 80 00 00.
                bits = uint64_t(b32) << 32;
            }
            for (size_t k = 0; k < size; ++k)
                *out++ = uint8_t(bits >> (56 - 8 * k));
        }
    if (!output->write(bytes_.getData(), total))
        return false;
    written_ += juce::int64(total);
    return true;
}

} // namespace qor::sndfile
