/*
** parameters/mapping/mapping_hooks.h
** What mapping asks of the MIDI layer above it: whether any output sends
** mapping feedback, the output ports, sending bytes to one, and opening
** the ports when MIDI mapping mode starts. midiaudio/ fills the table;
** null slots: no feedback goes out and no ports are opened.
*/
#pragma once

#include "qor/sysmidi.h"
#include "qor/types.h"

namespace qor {

struct MappingHooks {
    // Whether some output port has its mapping switch on.
    qlong (*has_outgoing_mapping)();
    // The number of output ports, and the index-th (its mapping switch
    // and channel offset in the record), or null.
    qlong (*numoutports)();
    t_midiportinfo *(*indextoport)(qlong index);
    // Sends one to three bytes to an output port.
    void (*sendbytes)(t_midiportinfo *port, qlong count, qlong b1, qlong b2, qlong b3);
    // Asks the MIDI layer to open its ports.
    void (*openports)();
};

MappingHooks &mapping_hooks();

} // namespace qor
