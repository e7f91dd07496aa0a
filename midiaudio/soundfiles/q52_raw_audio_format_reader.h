/*
** midiaudio/soundfiles/q52_raw_audio_format_reader.h
** The raw format's reader: big-endian signed 32-bit samples into the
** first channel, silence past the end of the stream.
*/
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qor::sndfile {

inline constexpr const char *kRawFormatName = "Q52 Raw file";

class Q52RawAudioFormatReader : public juce::AudioFormatReader {
public:
    // 44100 Hz, 32-bit integers, one channel, no frames until told.
    explicit Q52RawAudioFormatReader(juce::InputStream *stream);

    bool readSamples(int *const *destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

private:
    juce::HeapBlock<char> bytes_;
    int room_ = 0;
};

} // namespace qor::sndfile
