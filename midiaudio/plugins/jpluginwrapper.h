/*
** midiaudio/plugins/jpluginwrapper.h
** The audio-plug-in wrapper "jpluginwrapper": one plug-in instance the
** audio engine makes by format, name and path, prepares, runs on its audio
** thread over its own channel memory and MIDI queues, and asks for
** parameters, programs and channel counts through "cant" messages.
*/
#pragma once

#include "qor/hashtab.h"
#include "qor/types.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace juce {
class AudioPluginFormat;
class AudioPluginInstance;
class MidiBuffer;
} // namespace juce

namespace qor::plugins {
class WrapperInterface;
struct PresetFormat;
} // namespace qor::plugins
struct _jpluginwrapper_editorview;

struct _jpluginwrapper {
    object ob;
    symbol *formatname;
    object *owner;
    juce::AudioPluginFormat *format;
    // Read by perform on the audio thread; freeing clears it first.
    std::atomic<juce::AudioPluginInstance *> instance;
    qor::plugins::WrapperInterface *listener;
    symbol *title;
    void *editorwindow;
    void *editorcomponent;
    char dirty, acceptsmidi, producesmidi, listwindow, haseditor, issynth;
    int32_t parametercount;
    int32_t programcount;
    int64_t uniqueid;
    int32_t initialdelay;
    hashtab *idtab;
    const qor::plugins::PresetFormat *presetformat;
    // Set by perform while it runs; freeing waits for it to clear.
    std::atomic<char> processing;
    char savesuserpresets;
    char prepared;
    // Perform's MIDI events, kept so that no block allocates.
    juce::MidiBuffer *midi;
    int32_t numinputs_dummy, numoutputs_dummy; // the channel-count attributes' slots
    double windowrect[4];                      // "windowrect"'s slot
    // The editor views "geteditor" handed out that still show an editor.
    std::vector<_jpluginwrapper_editorview *> *views;
};
typedef struct _jpluginwrapper jpluginwrapper;

extern "C" {

/* The class "jpluginwrapper" in "nobox". The formats are made when the
   first wrapper is. */
void jpluginwrapper_initclass(void);

/* Ends the instance once no perform on the audio thread holds it, then
   the listener and the type table. Safe to call again (the class's free
   does, when the object goes). */
void jpluginwrapper_free(jpluginwrapper *x);

} // extern "C"
