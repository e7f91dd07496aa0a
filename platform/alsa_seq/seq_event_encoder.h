/*
** platform/alsa_seq/seq_event_encoder.h
** MIDI bytes into sequencer events. Bytes may come one at a time (a
** single byte sent by a patch makes no event until its message is
** whole), keep running status, and a system-exclusive message longer
** than one event holds leaves in several events. One encoder belongs to
** one output port; senders on different threads share it under its lock.
*/
#pragma once

#include <alsa/asoundlib.h>

#include <cstddef>
#include <mutex>

namespace qor::platform {

class SeqEventEncoder {
public:
    // The most bytes of system exclusive one event carries.
    static constexpr size_t kSysexChunk = 3072;

    // Receives each finished event; the event's data stays valid only
    // during the call.
    using Sink = void (*)(void *context, snd_seq_event_t &event);

    SeqEventEncoder();
    ~SeqEventEncoder();
    SeqEventEncoder(const SeqEventEncoder &) = delete;
    SeqEventEncoder &operator=(const SeqEventEncoder &) = delete;

    bool isValid() const { return parser != nullptr; }

    // Feeds the bytes in order and hands every event they finish to the
    // sink; bytes that make no MIDI message (undefined status bytes, a
    // stray end of exclusive, data without a status) are dropped.
    void feed(const unsigned char *bytes, size_t count, Sink sink, void *context);

    // Forgets a message half fed and the running status.
    void reset();

private:
    std::mutex lock;
    snd_midi_event_t *parser = nullptr;
};

} // namespace qor::platform
