/*
** platform/alsa_seq/seq_event_encoder.cpp
** The encoder is alsa-lib's byte parser kept alive between calls: never
** reset after a message, so running status and a system-exclusive
** message fed byte by byte over many calls come out whole.
*/
#include "platform/alsa_seq/seq_event_encoder.h"

namespace qor::platform {

SeqEventEncoder::SeqEventEncoder() {
    if (snd_midi_event_new(kSysexChunk, &parser) < 0)
        parser = nullptr;
}

SeqEventEncoder::~SeqEventEncoder() {
    if (parser)
        snd_midi_event_free(parser);
}

void SeqEventEncoder::feed(const unsigned char *bytes, size_t count, Sink sink, void *context) {
    if (!parser || !bytes)
        return;
    std::lock_guard<std::mutex> hold(lock);
    for (size_t i = 0; i < count; ++i) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        if (snd_midi_event_encode_byte(parser, bytes[i], &event) != 1)
            continue;
        // Undefined status bytes and a lone end of exclusive finish an
        // event of no type: nothing to send.
        if (event.type == SND_SEQ_EVENT_NONE)
            continue;
        sink(context, event);
    }
}

void SeqEventEncoder::reset() {
    std::lock_guard<std::mutex> hold(lock);
    if (parser)
        snd_midi_event_reset_encode(parser);
}

} // namespace qor::platform
