/*
** parameters/mapping/midi_event_watcher.h
** A watcher of the MIDI messages the MIDI layer offers to mapping, told
** of each before its source event is made: what the layer hands over can
** be seen whatever the tables do with it.
*/
#pragma once

#include "qor/sysmidi.h"

namespace qor::parameters {

using MidiEventWatcher = void (*)(const midi_eventnotification &event);
MidiEventWatcher &midi_event_watcher();

} // namespace qor::parameters
