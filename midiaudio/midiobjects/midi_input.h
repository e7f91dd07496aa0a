/*
** midiaudio/midiobjects/midi_input.h
** Incoming channel messages from the scheduler's delivery to the typed
** input objects (one named channel per class) and to parameter mapping.
*/
#pragma once

#include "qor/sysmidi.h"

struct scheduler;

namespace qor::midi {

void stdin_sendinput(scheduler *s, t_midiparsestate *in, t_midiportinfo *port,
                     const unsigned char *data);
void stdin_handlemapping(t_midiparsestate *in, t_midiportinfo *port, const unsigned char *data);
// The typed input classes, made once.
void make_input_classes();

} // namespace qor::midi
