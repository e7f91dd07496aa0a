/*
** parameters/mapping/mapping_sources.h
** The two built-in source types' classes and what the rest of the
** mapping folder asks of them directly.
*/
#pragma once

#include "qor/class.h"
#include "qor/sysmidi.h"
#include "qor/types.h"

#include <cstddef>

namespace qor::mapping {

// The classes of the "midi" and "key" source objects, made and
// registered on first use.
qorclass *midi_source_class();
qorclass *key_source_class();

// The source name of a MIDI message into out, with its normalised value
// and value byte; null for a kind that maps nothing. Control changes go
// through the 14-bit pairing.
symbol *midi_event_name(const midi_eventnotification &e, char *out, std::size_t size,
                        double &value, qlong &value_byte, bool &is_note);
// Forgets the controller waiting to pair.
void midi_pairing_reset();

// The name of a negative key code ("<space>"), or null.
const char *key_code_name(long long code);

} // namespace qor::mapping

extern "C" qlong parameter_map_source_midi_newevent(midi_eventnotification *e);
