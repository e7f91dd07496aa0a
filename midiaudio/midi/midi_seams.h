/*
** midiaudio/midi/midi_seams.h
** How the scheduler reaches the MIDI layer: its start and stop, the
** timer's "a packet waits" probe, and taking packets for the poll.
*/
#pragma once

namespace qor::midi {

void install_scheduler_seams();

} // namespace qor::midi
