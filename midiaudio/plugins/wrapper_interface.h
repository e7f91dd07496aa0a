/*
** midiaudio/plugins/wrapper_interface.h
** What a hosted plug-in reports and asks for, passed on to the engine
** object that owns the wrapper: parameter changes, a changed processor,
** and the transport position read from the engine's time record.
*/
#pragma once

#include "qor/types.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qor::plugins {

class WrapperInterface : public juce::AudioProcessorListener, public juce::AudioPlayHead {
public:
    /* Finds the owner's "parameterchanged" and "timeupdate" here, on the
       main thread, so that the plug-in's calls from the audio thread look
       nothing up. */
    explicit WrapperInterface(object *owner);

    void audioProcessorParameterChanged(juce::AudioProcessor *, int index, float value) override;
    void audioProcessorChanged(juce::AudioProcessor *, const ChangeDetails &) override;
    juce::Optional<PositionInfo> getPosition() const override;

private:
    object *owner_;
    method parameterchanged_ = nullptr;
    void *parameterchangedTarget_ = nullptr;
    method timeupdate_ = nullptr;
    void *timeupdateTarget_ = nullptr;
};

/* Makes the selectors the calls back use, so that the first call on the
   audio thread makes none. Main thread, at the class's set-up. */
void wrapper_interface_prepare();

/* The engine's time record as the play head reads it: only these bytes. */
void read_time_record(const char *record, juce::AudioPlayHead::PositionInfo &info);

} // namespace qor::plugins
