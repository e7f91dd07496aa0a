/*
** midiaudio/audio/jaudiowrapper.h
** The audio-device wrapper "jaudiowrapper": one device of a device type,
** listed, opened with all its channels, started and stopped by the audio
** engine through "cant" messages, its audio blocks and device-list
** changes handed to two functions the engine installs. Messages on the
** main thread; the I/O callback runs on the device's thread.
*/
#pragma once

#include "qor/types.h"

#include <atomic>

namespace juce {
class AudioIODevice;
class AudioIODeviceType;
} // namespace juce

namespace qor::audio {
class WrapperCallback;
} // namespace qor::audio

/* What the engine installs: every block (inputs, outputs, frames), and a
   change of the type's devices. */
typedef void (*jaudiowrapper_iofn)(object *owner, const float *const *inputs, int ninputs,
                                   float *const *outputs, int noutputs, int frames);
typedef void (*jaudiowrapper_hardwarefn)(object *owner);

struct _jaudiowrapper {
    object ob;
    object *owner;
    juce::AudioIODeviceType *type;
    juce::AudioIODevice *device;
    // Set on the main thread and read on the device's: atomic, so that a
    // swap while the device plays is seen whole by the next block.
    std::atomic<jaudiowrapper_iofn> iocallback;
    std::atomic<jaudiowrapper_hardwarefn> hardwarecallback;
    qor::audio::WrapperCallback *adapter;
    double samplerate;
    int64_t vectorsize;
    symbol *inputname;
    symbol *outputname;
};
typedef struct _jaudiowrapper jaudiowrapper;

extern "C" {

/* The classes "jaudiowrapper" and "jaw_typelist" in "nobox"; the device
   types are made at their first use, and freed by a quit task. */
void jaudiowrapper_initclass(void);

} // extern "C"
