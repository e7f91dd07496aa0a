/*
** parameters/mapping/midi_event_entry.cpp
** Where incoming MIDI reaches mapping: the MIDI layer calls in for each
** channel message of a port whose mapping switch is on, on the side that
** polls MIDI, and the "midi" source makes its event.
*/
#include "parameters/mapping/mapping_sources.h"
#include "parameters/mapping/midi_event_watcher.h"

namespace qor::parameters {

MidiEventWatcher &midi_event_watcher() {
    static MidiEventWatcher watcher = nullptr;
    return watcher;
}

} // namespace qor::parameters

extern "C" void parameter_map_global_midievent(midi_eventnotification *event) {
    if (!event)
        return;
    if (auto watch = qor::parameters::midi_event_watcher())
        watch(*event);
    parameter_map_source_midi_newevent(event);
}
