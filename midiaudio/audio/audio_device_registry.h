/*
** midiaudio/audio/audio_device_registry.h
** The process's audio device types, made by the toolkit's device manager
** (kept only as their factory) when first asked for, and their names as
** symbols. The quit task ends it; since a wrapper listens to its type
** until it is freed, the types outlive every wrapper made from them. Main
** thread.
*/
#pragma once

#include "qor/types.h"

namespace juce {
class AudioIODeviceType;
} // namespace juce

namespace qor::audio {

// Makes the registry; nothing while one exists (also one shut down but
// still held by wrappers). The look-ups below make it when there is none.
void registry_setup();
// The quit task: frees the types now, or when the last wrapper goes;
// until then no wrapper is made.
void registry_shutdown();

// True between set-up and shut-down.
bool registry_open();
int registry_typecount();
juce::AudioIODeviceType *registry_type(int index);
// The names as symbols, in the types' order; the array stays the
// registry's.
symbol **registry_typenames();
// The type whose name is the symbol (the empty symbol: the first), or
// null.
juce::AudioIODeviceType *registry_find(symbol *name);

// Held by each wrapper for its life.
void registry_retain();
void registry_release();

} // namespace qor::audio
