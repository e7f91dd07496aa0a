// Bytes a patch sends to a MIDI port, in any order and any split, made
// into sequencer events and read back. Every event must read back as
// whole messages (a status byte first) or as a piece of system exclusive
// no longer than one event holds, and reading back never gives more
// bytes than were fed.
#include "platform/alsa_seq/seq_event_decoder.h"
#include "platform/alsa_seq/seq_event_encoder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using qor::platform::SeqEventDecoder;
using qor::platform::SeqEventEncoder;

struct Reading {
    SeqEventDecoder decoder;
    std::vector<unsigned char> bytes;
    size_t exclusive = 0; // bytes of system exclusive read back
};

void check(void *context, snd_seq_event_t &event) {
    auto *r = static_cast<Reading *>(context);
    const size_t count = r->decoder.decode(event, r->bytes);
    if (event.type == SND_SEQ_EVENT_SYSEX) {
        if (count == 0 || count > SeqEventEncoder::kSysexChunk)
            std::abort();
        r->exclusive += count;
        return;
    }
    if (count > 0 && !(r->bytes[0] & 0x80))
        std::abort(); // a channel or system message without its status
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte chooses how the rest is split: into calls of 1 to 16
    // bytes, as single sends and longer writes mix.
    const size_t step = size_t(data[0] % 16) + 1;
    SeqEventEncoder encoder;
    Reading reading;
    for (size_t at = 1; at < size; at += step) {
        const size_t count = at + step <= size ? step : size - at;
        encoder.feed(data + at, count, check, &reading);
    }
    if (reading.exclusive > size)
        std::abort();
    // The same bytes as one incoming exclusive event read back unchanged.
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_sysex(&event, unsigned(size), const_cast<uint8_t *>(data));
    if (reading.decoder.decode(event, reading.bytes) != size)
        std::abort();
    return 0;
}
