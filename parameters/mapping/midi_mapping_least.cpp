/*
** parameters/mapping/midi_mapping_least.cpp
** Where incoming MIDI reaches parameter mapping. No mapping table exists
** yet, so an event changes nothing; a watcher may see it.
*/
#include "parameters/mapping/midi_mapping_least.h"

namespace qor::parameters {

MidiEventWatcher &midi_event_watcher() {
    static MidiEventWatcher watcher = nullptr;
    return watcher;
}

} // namespace qor::parameters

extern "C" void parameter_map_global_midievent(midi_eventnotification *event) {
    if (event && qor::parameters::midi_event_watcher())
        qor::parameters::midi_event_watcher()(*event);
}
