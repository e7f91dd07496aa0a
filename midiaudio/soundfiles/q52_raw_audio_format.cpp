/*
** midiaudio/soundfiles/q52_raw_audio_format.cpp
** The raw format's description and its reader and writer factories.
*/
#include "midiaudio/soundfiles/q52_raw_audio_format.h"

#include "midiaudio/soundfiles/q52_raw_audio_format_reader.h"
#include "midiaudio/soundfiles/q52_raw_audio_format_writer.h"

namespace qor::sndfile {

// Describes headerless samples to JUCE and makes their readers and writers. The reader factory
// looks at no byte of the stream, so with a stream in hand it refuses nothing for its content. The
// general writer factory passes through createWriterForFloat with floats off, so float output has
// to be asked for there directly, as writer_for does.
Q52RawAudioFormat::Q52RawAudioFormat()
    : juce::AudioFormat(kRawFormatName, juce::StringArray{".data", ".raw"}) {}

juce::Array<int> Q52RawAudioFormat::getPossibleSampleRates() {
    return {22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
}

juce::Array<int> Q52RawAudioFormat::getPossibleBitDepths() { return {32}; }

juce::AudioFormatReader *Q52RawAudioFormat::createReaderFor(juce::InputStream *stream, bool) {
    return stream ? new Q52RawAudioFormatReader(stream) : nullptr;
}

juce::AudioFormatWriter *Q52RawAudioFormat::createWriterFor(juce::OutputStream *stream,
                                                            double rate, unsigned int channels,
                                                            int bits,
                                                            const juce::StringPairArray &, int) {
    return createWriterForFloat(stream, rate, channels, bits, false);
}

juce::AudioFormatWriter *Q52RawAudioFormat::createWriterForFloat(juce::OutputStream *stream,
                                                                 double rate,
                                                                 unsigned int channels, int bits,
                                                                 bool floats) {
    // On null the stream still belongs to the caller, who must delete it as jsoundfile_writefloats
    // does; a writer, once made, owns and deletes it.
    if (!stream || bits == 0)
        return nullptr;
    return new Q52RawAudioFormatWriter(stream, rate, channels, unsigned(bits), floats);
}

} // namespace qor::sndfile
