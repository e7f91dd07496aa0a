/*
** runtime/scheduler/scheduler_midi.h
** What the scheduler needs of the MIDI layer: whether a driver is in use,
** the next incoming packet, and the port's input state and delivery to the
** objects that listen on the port. The layer fills these slots when it
** starts; until then no packet arrives.
*/
#pragma once

#include "qor/scheduler.h"

#include <cstdint>

namespace qor {

/* A port's input state, which the delivery steps update and pass on. */
struct MidiInputState {
    qlong kind;    /* (status >> 4) & 7 of the last status byte */
    qlong channel; /* its channel plus the port's channel offset */
    qlong insysex; /* inside a system-exclusive message */
    qlong length;  /* bytes of the packet being delivered */
    unsigned char *bytes;
};

/* The top bit of a packet's flags asks for the scheduler's time. */
constexpr uint32_t kMidiPacketNowFlag = 0x80000000u;

struct MidiPacket {
    void *port;
    uint32_t flags;
    qlong length;
    double time;          /* ms */
    unsigned char *bytes; /* inlineBytes, or heapBytes for longer packets */
    unsigned char inlineBytes[16];
    void *heapBytes; /* freed with sysmem_freeptr after delivery; null for
                        inline bytes and for bytes the layer lent */
};

struct MidiSeams {
    bool (*in_use)();
    bool (*receive)(MidiPacket *packet); /* false: none waits */
    MidiInputState *(*port_input)(void *port);
    int16_t (*port_channeloffset)(void *port);
    /* Raw input objects: mode 1 one real-time byte, 2 a packet, 3 sysex bytes. */
    void (*send_raw)(qlong mode, scheduler *s, MidiInputState *in, void *port, unsigned char *bytes,
                     qlong length);
    void (*handle_mapping)(MidiInputState *in, void *port, unsigned char *bytes);
    void (*send_typed)(scheduler *s, MidiInputState *in, void *port, unsigned char *bytes);
    /* The packet's delivery is over: bytes the layer lent (heapBytes null)
       may be lent again. */
    void (*delivered)(MidiPacket *packet);
};

MidiSeams &midi_seams();
bool midi_in_use();
bool midi_receive(MidiPacket *packet);
void midi_delivered(MidiPacket *packet);

} // namespace qor
