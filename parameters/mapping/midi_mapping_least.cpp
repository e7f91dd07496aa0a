/*
** parameters/mapping/midi_mapping_least.cpp
** Where incoming MIDI reaches parameter mapping. No mapping table exists
** yet, so an event changes nothing.
*/
#include "qor/sysmidi.h"

extern "C" void parameter_map_global_midievent(midi_eventnotification *) {}
