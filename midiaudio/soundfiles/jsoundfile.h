/*
** midiaudio/soundfiles/jsoundfile.h
** The sound-file object "jsoundfile": a file opened by name and folder
** through the toolkit's formats (and the raw format as the last resort),
** its rate, length, channels, instrument and markers, frames read as
** floats, new files written whole, and playback through a resampling
** transport pulled block by block. Reading and playback run on the
** engine's threads; everything else on the main thread, never at once.
*/
#pragma once

#include "qor/types.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
typedef void (*jsoundfile_endfn)(object *owner);
}

struct _jsoundfile {
    object ob;
    object *callbackowner;
    jsoundfile_endfn callback;
    std::unique_ptr<juce::File> file;    // the last open through a folder path id
    std::unique_ptr<juce::MemoryInputStream> memorystream;
    char *memory;                        // the file's bytes (sysmem), owned
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<juce::AudioFormatReaderSource> readersource;
    std::unique_ptr<juce::AudioTransportSource> transport;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    std::unique_ptr<juce::AudioBuffer<float>> playbuffer;
    juce::AudioSourceChannelInfo channelinfo;
    int32_t samplerate;
    uint32_t blocksize;
    uint32_t format;
    int32_t sustainmode, sustainstart, sustainend;
    int32_t releasemode, releasestart, releaseend;
    int32_t basepitch, detune, lowpitch, highpitch, lowvelocity, highvelocity;
    int32_t gain;
    char started;
    unsigned char *markers; // the marker chunk (sysmem), owned
    char forcefloat;
    char isopen;
    // Where "writefloats" writes: the folder and name of that open.
    int16_t writepath;
    std::string writename;
    std::vector<int> scratch; // readfloats' channel buffers
};
typedef struct _jsoundfile jsoundfile;

extern "C" {

/* The class "jsoundfile" in "nobox". */
void jsoundfile_initclass(void);

} // extern "C"

namespace qor::sndfile {

// What "open" does, for the tests, benchmarks and fuzz targets that hold
// the object itself.
qerr jsoundfile_open(jsoundfile *x, int16_t path, const char *name, int buffer_channels,
                     int playback_frames);
// The open over bytes already in memory (copied), as for a collective.
qerr jsoundfile_openmemory(jsoundfile *x, const void *bytes, size_t size, int buffer_channels,
                           int playback_frames);
void jsoundfile_close(jsoundfile *x);
void jsoundfile_readfloats(jsoundfile *x, float *dest, uint32_t start, uint32_t count,
                           int channels);
qerr jsoundfile_writefloats(jsoundfile *x, const float *frames, uint32_t count, int channels,
                            int bits, unsigned char isfloat);
void jsoundfile_playsamples(jsoundfile *x, uint32_t channels, uint32_t frames, double **outputs);

} // namespace qor::sndfile
