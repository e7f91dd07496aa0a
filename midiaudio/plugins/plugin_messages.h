/*
** midiaudio/plugins/plugin_messages.h
** What the wrapper's files share: the instance as the main thread reads
** it, preparing, the audio thread's perform, the messages and attributes
** of the class, and the user presets the system asks of every instance.
*/
#pragma once

#include "midiaudio/plugins/jpluginwrapper.h"
#include "qor/class.h"
#include "qor/lockfreequeue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace qor::plugins {

juce::AudioPluginInstance *instance_of(jpluginwrapper *x);

void prepare(jpluginwrapper *x, long rate, long size, long doubleprecision);
void unprepare(jpluginwrapper *x);

template <typename Sample>
void perform(jpluginwrapper *x, Sample **channels, long nchannels, long frames,
             lockfreequeue *in, lockfreequeue *out);

/* Drains the engine's input queue into the (cleared, reserved) buffer as
   the plug-in sees it: every record at sample 0, in queue order, 2 bytes
   for status 0xC0 to 0xDF and 3 for the others. Allocates nothing while
   the buffer's reserve holds. */
void fill_midi_from_queue(juce::MidiBuffer &midi, lockfreequeue *in);

/* The editor window's end; nothing when none is open. */
void close_editor(jpluginwrapper *x);
/* The editors of the views "geteditor" handed out go, before the instance
   they show; the views stay, empty. */
void drop_editor_views(jpluginwrapper *x);

void add_messages(qorclass *c);
void add_preset_messages(qorclass *c);
/* The editor messages, "windowrect", and the editor view's class. */
void add_editor_messages(qorclass *c);

/* User presets: named presets the plug-in's own system keeps. None of the
   formats built on this platform has them. */
bool can_save_user_presets(juce::AudioPluginInstance &p);
int user_preset_count(juce::AudioPluginInstance &p);
juce::String user_preset_name(juce::AudioPluginInstance &p, int index);
bool load_user_preset(juce::AudioPluginInstance &p, const juce::String &name);
bool save_user_preset(juce::AudioPluginInstance &p, const juce::String &name, bool replace);

} // namespace qor::plugins

namespace qor::plugins {

/* The file name a preset is saved under: the name as given when it ends
   in its first "." + suffix, else without trailing dots and with "." +
   suffix appended (the name cut to 2,048 bytes first). */
std::string preset_file_name(const char *name, const char *suffix);

/* The blob text's bytes; false, with `out` untouched, for a text that is
   not a blob or declares more bytes than its characters carry. */
bool decode_blob(const char *text, juce::MemoryBlock &out);

} // namespace qor::plugins
