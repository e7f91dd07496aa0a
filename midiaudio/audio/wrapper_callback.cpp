/*
** midiaudio/audio/wrapper_callback.cpp
** The wrapper's device callbacks, handed on to the engine's functions.
*/
#include "midiaudio/audio/wrapper_callback.h"

namespace qor::audio {

void WrapperCallback::audioDeviceIOCallbackWithContext(const float *const *inputs, int ninputs,
                                                       float *const *outputs, int noutputs,
                                                       int frames,
                                                       const juce::AudioIODeviceCallbackContext &) {
    // Without a callback the outputs stay as the device gave them.
    if (jaudiowrapper_iofn io = wrapper_->iocallback.load(std::memory_order_acquire))
        io(wrapper_->owner, inputs, ninputs, outputs, noutputs, frames);
}

void WrapperCallback::audioDeviceListChanged() {
    if (jaudiowrapper_hardwarefn hardware =
            wrapper_->hardwarecallback.load(std::memory_order_acquire))
        hardware(wrapper_->owner);
}

} // namespace qor::audio
