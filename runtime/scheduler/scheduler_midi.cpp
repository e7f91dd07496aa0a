/*
** runtime/scheduler/scheduler_midi.cpp
** MIDI packets into the scheduler: one packet becomes raw input, then a
** channel message for the typed input objects, with system-exclusive
** bytes followed until their end byte.
*/
#include "runtime/scheduler/scheduler_midi.h"
#include "runtime/scheduler/scheduler_record.h"

#include <cstring>

namespace qor {
namespace {

// Every slot starts null, so each use below tests its slot first and does without when the layer
// has not filled it.
MidiSeams g_midi{};

void send_raw(qlong mode, scheduler *s, MidiInputState *in, void *port, unsigned char *bytes,
              qlong length) {
    if (g_midi.send_raw)
        g_midi.send_raw(mode, s, in, port, bytes, length);
}

} // namespace

MidiSeams &midi_seams() { return g_midi; }

// A missing receive slot counts as not in use, so the poll can skip fetching packets altogether.
bool midi_in_use() { return g_midi.in_use && g_midi.receive && g_midi.in_use(); }

bool midi_receive(MidiPacket *packet) { return g_midi.receive && g_midi.receive(packet); }

void midi_delivered(MidiPacket *packet) {
    if (g_midi.delivered)
        g_midi.delivered(packet);
}

} // namespace qor

extern "C" {

void sched_midipacket_scheduler(void *port, unsigned char *bytes, qlong length, scheduler *s,
                                double time, void *spare) {
    // Mapping 0 skips the handle_mapping step, which the poll turns on by passing 1.
    sched_midipacket_scheduler_impl(port, bytes, length, s, 0, time, spare);
}

void sched_midipacket_scheduler_impl(void *port, unsigned char *bytes, qlong length, scheduler *s,
                                     qlong mapping, double time, void *) {
    qor::MidiSeams &m = qor::midi_seams();
    if (!s)
        s = scheduler_getglobal();
    if (!port || !s || !bytes || length <= 0 || !m.port_input)
        return;
    qor::MidiInputState *in = m.port_input(port);
    if (!in)
        return;
    in->bytes = bytes;
    in->length = length;
    // Stored before any delivery, so objects reached from here read the packet's own time as the
    // scheduler's.
    s->time.store(time, std::memory_order_relaxed);
    const unsigned char status = bytes[0];
    // A real-time byte may arrive inside a system-exclusive message. Returning here leaves kind,
    // channel and insysex as they were for the bytes that follow.
    if (status >= 0xF8) {
        qor::send_raw(1, s, in, port, bytes, 1);
        return;
    }
    qor::send_raw(2, s, in, port, bytes, length);
    unsigned char *data = bytes;
    // Without a status byte, kind and channel stay from the previous packet and data begins at the
    // first byte. With 0x93, kind is 1, channel is 3 plus the port's offset, and data skips the
    // status byte.
    if (status >= 0x80) {
        in->kind = (status >> 4) & 7;
        in->channel = (status & 15) + (m.port_channeloffset ? m.port_channeloffset(port) : 0);
        if (status == 0xF0 || status == 0xF7)
            in->insysex = 1;
        else
            ++data;
    }
    if (mapping && m.handle_mapping)
        m.handle_mapping(in, port, data);
    if (m.send_typed)
        m.send_typed(s, in, port, data);
    // The flag drops only after the mode 3 call, so the packet holding the end byte still goes out
    // as system-exclusive.
    if (in->insysex) {
        qor::send_raw(3, s, in, port, bytes, length);
        if (std::memchr(bytes, 0xF7, static_cast<size_t>(length)))
            in->insysex = 0;
    }
}

} // extern "C"
