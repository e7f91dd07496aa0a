/*
** midiaudio/soundfiles/float_aiff_writer.h
** FloatAiffWriter: an AIFC file of big-endian IEEE floats ("fl32", or
** "fl64" for 64 bits), its header made by sndfile_writeheader. The header
** is written first for no samples and again, in place, when the writer
** ends, if the stream can go back to its start.
*/
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qor::sndfile {

class FloatAiffWriter : public juce::AudioFormatWriter {
public:
    // Null when the header cannot be written.
    static FloatAiffWriter *create(juce::OutputStream *stream, double rate,
                                   unsigned int channels, unsigned int bits);
    ~FloatAiffWriter() override;

    // The samples are floats in the 32-bit words.
    bool write(const int **samples, int count) override;

private:
    FloatAiffWriter(juce::OutputStream *stream, double rate, unsigned int channels,
                    unsigned int bits);
    bool header();

    juce::int64 start_ = 0;
    juce::int64 written_ = 0; // sample bytes
    juce::MemoryBlock bytes_;
};

} // namespace qor::sndfile
