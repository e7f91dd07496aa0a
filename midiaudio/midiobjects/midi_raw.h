/*
** midiaudio/midiobjects/midi_raw.h
** Packets from the scheduler's delivery to the raw input objects: kind 1
** a real-time byte, 2 a whole packet, 3 a packet inside system exclusive.
*/
#pragma once

#include "qor/sysmidi.h"

struct scheduler;

namespace qor::midi {

void midiin_sendinput(qlong kind, scheduler *s, t_midiparsestate *in, t_midiportinfo *port,
                      const unsigned char *bytes, qlong length);

} // namespace qor::midi
