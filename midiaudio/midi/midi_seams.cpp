/*
** midiaudio/midi/midi_seams.cpp
** The scheduler's packet record differs from the layer's: the poll takes
** packets through this adapter, which also drops those of a port retired
** since they were queued.
*/
#include "midiaudio/midi/midi_seams.h"

#include "midiaudio/midi/midi_layer.h"
#include "midiaudio/midiobjects/midi_input.h"
#include "midiaudio/midiobjects/midi_raw.h"

#include "runtime/clocks/timer_thread.h"
#include "runtime/scheduler/scheduler_midi.h"
#include "runtime/scheduler/scheduler_seams.h"

#include "qor/sysmem.h"

#include <atomic>
#include <cstddef>
#include <cstring>

namespace qor::midi {
namespace {

// Joins the scheduler's MIDI hooks to the layer by translating between two packet records and two
// names for one parse state. The poll calls receive, which takes packets until one is not from a
// retired port, and calls delivered once that packet's bytes are done with. The two share
// g_room_lent: receive claims the long-packet block and delivered gives it back. The casts between
// parse states rely on the equal layout asserted here.
static_assert(sizeof(t_midiparsestate) == sizeof(MidiInputState));
static_assert(offsetof(t_midiparsestate, kind) == offsetof(MidiInputState, kind));
static_assert(offsetof(t_midiparsestate, channel) == offsetof(MidiInputState, channel));
static_assert(offsetof(t_midiparsestate, insysex) == offsetof(MidiInputState, insysex));
static_assert(offsetof(t_midiparsestate, length) == offsetof(MidiInputState, length));
static_assert(offsetof(t_midiparsestate, bytes) == offsetof(MidiInputState, bytes));

bool in_use() { return sysmidi_usingdriver() != 0; }

// The block long packets are taken into, lent to one delivery at a time
// (a delivery that runs inside another, from a receiver that polls, takes
// a block of its own). It lives as long as the program.
PacketRoom g_room;
std::atomic<bool> g_room_lent{false};

bool receive(MidiPacket *packet) {
    t_midipacketheader header{};
    t_midipacketdata data{};
    // exchange returns the old value: false means this call now holds the block, true means an
    // outer delivery still does, so room stays null and a long packet gets its own allocation.
    PacketRoom *room = g_room_lent.exchange(true, std::memory_order_acquire) ? nullptr : &g_room;
    while (take_packet(&header, &data, room) == 0) {
        // Compared after the take, because taking a longer packet may have replaced room->block.
        // An inline packet has a null data.block and so is not lent.
        const bool lent = room && data.block && data.block == room->block;
        if (header.port && header.port->retired) {
            // Only a block of the packet's own is freed. A lent one stays with the room, and the
            // claim is kept for the next turn of the loop.
            if (data.block && !lent)
                sysmem_freeptr(data.block);
            continue;
        }
        // The packet did not land in the room, so the claim ends here. Otherwise it lasts until
        // delivered, since the receiver still reads the block.
        if (room && !lent)
            g_room_lent.store(false, std::memory_order_release);
        packet->port = header.port;
        packet->flags = (header.flags & SYSMIDI_STAMP_ON_RECEIPT) ? kMidiPacketNowFlag : 0;
        packet->length = header.length;
        packet->time = header.time;
        // Null for a lent block, so that whoever frees heapBytes does not free the room. delivered
        // also relies on this.
        packet->heapBytes = lent ? nullptr : data.block;
        if (data.block) {
            packet->bytes = data.block;
        } else {
            std::memcpy(packet->inlineBytes, data.bytes, sizeof packet->inlineBytes);
            // bytes points into the packet itself, so a plain copy of the record would still point
            // at the first one.
            packet->bytes = packet->inlineBytes;
        }
        return true;
    }
    // Nothing was handed out, so no delivered call will follow to end the claim.
    if (room)
        g_room_lent.store(false, std::memory_order_release);
    return false;
}

// Bytes neither inline nor the packet's own were lent.
void delivered(MidiPacket *packet) {
    // Call this once per packet. Left out, the flag stays set and later long packets are allocated
    // one by one; repeated, it could end a claim that another delivery holds.
    if (packet && packet->bytes && !packet->heapBytes && packet->bytes != packet->inlineBytes)
        g_room_lent.store(false, std::memory_order_release);
}

MidiInputState *port_input(void *port) {
    // Points into the port's own record, so the state lives exactly as long as the port.
    return port ? reinterpret_cast<MidiInputState *>(&static_cast<t_midiportinfo *>(port)->parse)
                : nullptr;
}

int16_t port_channeloffset(void *port) {
    return port ? static_cast<t_midiportinfo *>(port)->offset : 0;
}

t_midiparsestate *parse_state(MidiInputState *in) {
    return reinterpret_cast<t_midiparsestate *>(in);
}

void send_typed(scheduler *s, MidiInputState *in, void *port, unsigned char *data) {
    stdin_sendinput(s, parse_state(in), static_cast<t_midiportinfo *>(port), data);
}

void send_raw(qlong kind, scheduler *s, MidiInputState *in, void *port, unsigned char *bytes,
              qlong length) {
    midiin_sendinput(kind, s, parse_state(in), static_cast<t_midiportinfo *>(port), bytes, length);
}

void handle_mapping(MidiInputState *in, void *port, unsigned char *data) {
    stdin_handlemapping(parse_state(in), static_cast<t_midiportinfo *>(port), data);
}

bool packet_waiting() { return sysmidi_haspacket() != 0; }

} // namespace

void install_scheduler_seams() {
    RuntimeSeams &seams = runtime_seams();
    seams.midi_init = sysmidi_init;
    seams.midi_stop = sysmidi_stop;
    MidiSeams &midi = midi_seams();
    midi.in_use = in_use;
    midi.receive = receive;
    midi.port_input = port_input;
    midi.port_channeloffset = port_channeloffset;
    midi.send_typed = send_typed;
    midi.send_raw = send_raw;
    midi.handle_mapping = handle_mapping;
    midi.delivered = delivered;
    timer_thread_hooks().midi_packet_waiting = packet_waiting;
}

} // namespace qor::midi
