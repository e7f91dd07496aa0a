/*
** platform/alsa_seq/seq_event_decoder.h
** Sequencer events back into MIDI bytes, each channel message with its
** own status byte so a packet reads alone; a system-exclusive event
** gives its bytes as they came (a piece of a longer message starts
** without 240 or ends without 247). Used by one reading thread.
*/
#pragma once

#include <alsa/asoundlib.h>

#include <cstddef>
#include <vector>

namespace qor::platform {

class SeqEventDecoder {
public:
    SeqEventDecoder();
    ~SeqEventDecoder();
    SeqEventDecoder(const SeqEventDecoder &) = delete;
    SeqEventDecoder &operator=(const SeqEventDecoder &) = delete;

    bool isValid() const { return parser != nullptr; }

    // The event's MIDI bytes in `bytes` (resized to fit); 0 for events
    // that carry none (announcements, queue control, note events with a
    // duration).
    size_t decode(const snd_seq_event_t &event, std::vector<unsigned char> &bytes);

private:
    snd_midi_event_t *parser = nullptr;
};

} // namespace qor::platform
