/*
** parameters/mapping/midi_mapping_least.h
** Until the mapping table exists, incoming MIDI events that would map
** reach only a watcher, if one is set: what the table will take in can be
** seen before it is built.
*/
#pragma once

#include "qor/sysmidi.h"

namespace qor::parameters {

using MidiEventWatcher = void (*)(const midi_eventnotification &event);
MidiEventWatcher &midi_event_watcher();

} // namespace qor::parameters
