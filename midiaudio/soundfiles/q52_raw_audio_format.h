/*
** midiaudio/soundfiles/q52_raw_audio_format.h
** Q52RawAudioFormat: headerless big-endian 32-bit samples, one channel at
** 44100 Hz unless told otherwise. Its reader takes any stream, which makes
** it the last resort of the sound-file object's format list: registered
** last, it opens what no other format does.
*/
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qor::sndfile {

class Q52RawAudioFormat : public juce::AudioFormat {
public:
    Q52RawAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return false; }

    // Any stream: a raw reader whose length its owner sets.
    juce::AudioFormatReader *createReaderFor(juce::InputStream *stream,
                                             bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter *createWriterFor(juce::OutputStream *stream, double rate,
                                             unsigned int channels, int bits,
                                             const juce::StringPairArray &metadata,
                                             int quality) override;
    using juce::AudioFormat::createWriterFor;
    // None for bit depth 0; with `floats`, 32-bit samples are IEEE floats.
    juce::AudioFormatWriter *createWriterForFloat(juce::OutputStream *stream, double rate,
                                                  unsigned int channels, int bits, bool floats);
};

} // namespace qor::sndfile
