/*
** midiaudio/audio/wrapper_callback.h
** WrapperCallback: what a wrapper's device and device type call, passed
** to the functions the engine installed in the wrapper.
*/
#pragma once

#include "midiaudio/audio/jaudiowrapper.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace qor::audio {

class WrapperCallback : public juce::AudioIODeviceCallback,
                        public juce::AudioIODeviceType::Listener {
public:
    explicit WrapperCallback(jaudiowrapper *wrapper) : wrapper_(wrapper) {}

    // The device thread's block; no lock, no allocation.
    void audioDeviceIOCallbackWithContext(const float *const *inputs, int ninputs,
                                          float *const *outputs, int noutputs, int frames,
                                          const juce::AudioIODeviceCallbackContext &) override;
    void audioDeviceAboutToStart(juce::AudioIODevice *) override {}
    void audioDeviceStopped() override {}
    void audioDeviceListChanged() override;

private:
    jaudiowrapper *wrapper_;
};

} // namespace qor::audio
