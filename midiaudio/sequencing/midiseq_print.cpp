/*
** midiaudio/sequencing/midiseq_print.cpp
** "seq"'s "print": the first 16 events posted to the console, one line
** each by kind.
*/
#include "midiaudio/sequencing/midiseq.h"

#include "core/messaging/dispatch.h"

#include "qor/post.h"

#include <cstdio>
#include <string>

namespace qor::midi::seq {
namespace {

// Posts the start of a sequence to the console. midiseq_print walks the events by index,
// print_event chooses the wording from an event's first byte and length, and print_sysex spells
// out the long messages. This one limit caps both the events listed and the bytes shown of a
// sysex.
constexpr qlong kPrinted = 16;

void print_sysex(t_midiseq *x, long time, const t_midifile_event &e) {
    object_post(&x->ob, "(%ld) -> sysex start", time);
    std::string bytes;
    char word[8];
    for (qlong i = 0; i < e.count && i < kPrinted; i++) {
        std::snprintf(word, sizeof word, "%d ", int(e.bytes[i]));
        bytes += word;
    }
    // The ending is fixed text, not read from the event: 20 bytes print as the first 16, then "...
    // 247".
    if (e.count > kPrinted)
        bytes += "... 247";
    object_post(&x->ob, " -> %s", bytes.c_str());
}

void print_event(t_midiseq *x, const t_midifile_event &e) {
    const long time = long(truncate_float(e.time));
    const unsigned char *b = e.bytes;
    // This test must come first, as the later ones read b[0]. The status bytes go before the
    // lengths, so a three-byte message starting with 0xF0 still prints as sysex.
    if (e.count <= 0 || !b)
        object_post(&x->ob, "(%ld)-> empty", time);
    else if (b[0] == 0xFF)
        object_post(&x->ob, "(%ld) -> meta event", time);
    else if (b[0] == 0xF0)
        print_sysex(x, time, e);
    else if (b[0] == 0xF7)
        object_post(&x->ob, "(%ld) -> erroneous sysex end marker", time);
    else if (e.count == 3)
        object_post(&x->ob, "(%ld) %d %d %d", time, int(b[0]), int(b[1]), int(b[2]));
    else if (e.count == 2)
        object_post(&x->ob, "(%ld) %d %d", time, int(b[0]), int(b[1]));
    else
        object_post(&x->ob, "(%ld) -> unknown event %02x", time, unsigned(b[0]));
}

} // namespace
} // namespace qor::midi::seq

extern "C" void midiseq_print(t_midiseq *x) {
    const qlong count = x->sequence ? jmidifile_getnumevents(x->sequence) : 0;
    if (count == 0) {
        object_post(&x->ob, "no sequence");
        return;
    }
    object_post(&x->ob, "midiseq:");
    for (qlong i = 0; i < count && i < qor::midi::seq::kPrinted; i++) {
        t_midifile_event e;
        // An event that cannot be fetched prints nothing but still uses up one of the 16 places.
        if (jmidifile_getevent(x->sequence, i, &e) == 0)
            qor::midi::seq::print_event(x, e);
    }
    if (count > qor::midi::seq::kPrinted)
        object_post(&x->ob, "...");
}
