/*
** midiaudio/soundfiles/q52_raw_audio_format_writer.h
** The raw format's writer: interleaved big-endian samples of 8 (signed),
** 16, 24 or 32 bits from 32-bit integers, or 32-bit IEEE floats.
*/
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qor::sndfile {

class Q52RawAudioFormatWriter : public juce::AudioFormatWriter {
public:
    Q52RawAudioFormatWriter(juce::OutputStream *stream, double rate, unsigned int channels,
                            unsigned int bits, bool floats);

    bool write(const int **samples, int count) override;

private:
    juce::MemoryBlock bytes_;
};

} // namespace qor::sndfile
