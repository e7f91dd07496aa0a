/*
** platform/alsa_seq/seq_event_decoder.cpp
** alsa-lib's decoder with running status turned off: the layer keeps
** running status per port across packets itself, and a packet that
** starts with its status byte survives a packet dropped before it.
*/
#include "platform/alsa_seq/seq_event_decoder.h"

namespace qor::platform {
namespace {

// Enough for the longest message one non-exclusive event decodes to
// (a 14-bit parameter number with its value: four control changes).
constexpr size_t kShortMessage = 32;

} // namespace

SeqEventDecoder::SeqEventDecoder() {
    if (snd_midi_event_new(0, &parser) < 0)
        parser = nullptr;
    else
        snd_midi_event_no_status(parser, 1);
}

SeqEventDecoder::~SeqEventDecoder() {
    if (parser)
        snd_midi_event_free(parser);
}

size_t SeqEventDecoder::decode(const snd_seq_event_t &event, std::vector<unsigned char> &bytes) {
    if (!parser)
        return 0;
    size_t room = kShortMessage;
    if (event.type == SND_SEQ_EVENT_SYSEX) {
        if (!event.data.ext.ptr || event.data.ext.len == 0)
            return 0;
        room = event.data.ext.len;
    }
    if (bytes.size() < room)
        bytes.resize(room);
    const long count = snd_midi_event_decode(parser, bytes.data(), long(room), &event);
    return count > 0 ? size_t(count) : 0;
}

} // namespace qor::platform
