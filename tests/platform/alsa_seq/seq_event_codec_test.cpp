// MIDI bytes into sequencer events and back, without a sequencer: single
// bytes making one event, running status, real-time bytes inside a
// message, bytes that make nothing, system exclusive longer than one
// event, and every event read back with its own status byte.
#include "platform/alsa_seq/seq_event_decoder.h"
#include "platform/alsa_seq/seq_event_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using qor::platform::SeqEventDecoder;
using qor::platform::SeqEventEncoder;
using Bytes = std::vector<unsigned char>;

// Bytes are fed to an encoder, which calls a sink for each event it completes. The usual sink
// notes the event twice, as a short text and as the bytes a decoder makes of it, so encoding tests
// compare texts and the read-back test compares bytes after a full round trip. The encoder keeps
// half messages and running status between calls, so each case starts with a new one. The thread
// test uses a counting sink instead and shares one encoder between two senders.
std::string describe(const snd_seq_event_t &e) {
    // A lambda, so the control member of the event's data union is read only in the cases that
    // hold control data.
    auto ch = [&] { return std::to_string(e.data.control.channel) + " "; };
    switch (e.type) {
    case SND_SEQ_EVENT_NOTEON:
    case SND_SEQ_EVENT_NOTEOFF:
    case SND_SEQ_EVENT_KEYPRESS:
        return std::string(e.type == SND_SEQ_EVENT_NOTEON    ? "on "
                           : e.type == SND_SEQ_EVENT_NOTEOFF ? "off "
                                                             : "poly ") +
               std::to_string(e.data.note.channel) + " " + std::to_string(e.data.note.note) + " " +
               std::to_string(e.data.note.velocity);
    case SND_SEQ_EVENT_CONTROLLER:
        return "cc " + ch() + std::to_string(e.data.control.param) + " " +
               std::to_string(e.data.control.value);
    case SND_SEQ_EVENT_PGMCHANGE: return "pgm " + ch() + std::to_string(e.data.control.value);
    case SND_SEQ_EVENT_CHANPRESS: return "touch " + ch() + std::to_string(e.data.control.value);
    case SND_SEQ_EVENT_PITCHBEND: return "bend " + ch() + std::to_string(e.data.control.value);
    case SND_SEQ_EVENT_SONGPOS: return "songpos " + std::to_string(e.data.control.value);
    case SND_SEQ_EVENT_CLOCK: return "clock";
    case SND_SEQ_EVENT_SENSING: return "sensing";
    // The bytes lie outside the event, behind a pointer and a length. First and last byte are
    // enough to show where an exclusive was cut: 240 is its start, 247 its end, anything else a
    // cut. Needs at least one byte.
    case SND_SEQ_EVENT_SYSEX: {
        auto *p = static_cast<const unsigned char *>(e.data.ext.ptr);
        return "sysex " + std::to_string(e.data.ext.len) + " " + std::to_string(p[0]) + ".." +
               std::to_string(p[e.data.ext.len - 1]);
    }
    // An unexpected event still leaves a text, so it shows up as a mismatch instead of vanishing.
    default: return "type " + std::to_string(e.type);
    }
}

// Entry i of both lists comes from the same event.
struct Heard {
    std::vector<std::string> events;
    std::vector<Bytes> decoded;
    SeqEventDecoder decoder;
};

void hear(void *context, snd_seq_event_t &e) {
    auto *heard = static_cast<Heard *>(context);
    heard->events.push_back(describe(e));
    Bytes bytes;
    // decode fills the vector and returns the number of bytes that count. An event that gives none
    // still adds an empty entry, which keeps the lists in step.
    bytes.resize(heard->decoder.decode(e, bytes));
    heard->decoded.push_back(bytes);
}

// Makes data + 2 bytes, counting the start and end bytes. The modulo keeps the data below 0x80,
// where a byte cannot be taken for a status.
Bytes sysex(size_t data) {
    Bytes b{0xF0};
    for (size_t i = 0; i < data; ++i)
        b.push_back(i % 128);
    b.push_back(0xF7);
    return b;
}

Bytes concat(std::vector<Bytes> pieces) {
    Bytes all;
    for (const Bytes &p : pieces)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct EncodeCase {
    const char *what;
    Bytes bytes;
    std::vector<std::string> events;
};

// Song position and bend send their low seven bits first: 0x10 + 0x20 * 128 is 4112, and a bend is
// counted from its centre 8192, so 0x7F 0x7F gives 16383 - 8192 = 8191. An event holds up to 3072
// exclusive bytes: sysex(5000) is 5002 bytes and leaves as 3072 + 1930. The first piece ends on
// data byte 3070, which is 126 modulo 128, and the next begins with 127. The note after it shows
// that the encoder is ready again once the last piece has left.
const std::vector<EncodeCase> kEncodeCases = {
    {"a whole note on", {0x90, 60, 100}, {"on 0 60 100"}},
    {"running status", {0x91, 60, 100, 62, 0}, {"on 1 60 100", "on 1 62 0"}},
    {"a clock inside a message", {0x90, 60, 0xF8, 100}, {"clock", "on 0 60 100"}},
    {"undefined bytes and a stray end of exclusive make nothing",
     {0xF4, 0xF7, 0xFD, 0xC0, 5},
     {"pgm 0 5"}},
    {"data before any status makes nothing", {60, 100, 0xB0, 7, 127}, {"cc 0 7 127"}},
    {"every channel kind",
     {0x80, 1, 2, 0xA1, 3, 4, 0xD2, 5, 0xE3, 0, 0x40, 0xE0, 0x7F, 0x7F, 0xE0, 0, 0},
     {"off 0 1 2", "poly 1 3 4", "touch 2 5", "bend 3 0", "bend 0 8191", "bend 0 -8192"}},
    {"system common and active sensing", {0xF2, 0x10, 0x20, 0xFE}, {"songpos 4112", "sensing"}},
    {"a short exclusive", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, {"sysex 6 240..247"}},
    {"an exclusive of exactly one event", sysex(3070), {"sysex 3072 240..247"}},
    {"an exclusive longer than one event leaves in pieces",
     concat({sysex(5000), {0x90, 1, 1}}),
     {"sysex 3072 240..126", "sysex 1930 127..247", "on 0 1 1"}},
};

TEST(SeqEventEncoder, BytesMakeEventsWhetherFedWholeOrOneAtATime) {
    for (const EncodeCase &c : kEncodeCases) {
        for (bool single : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (single ? ", one byte a call" : ", whole"));
            SeqEventEncoder encoder;
            ASSERT_TRUE(encoder.isValid());
            Heard heard;
            // One byte a call works only if the encoder carries the unfinished message from call
            // to call.
            if (single)
                for (unsigned char b : c.bytes)
                    encoder.feed(&b, 1, hear, &heard);
            else
                encoder.feed(c.bytes.data(), c.bytes.size(), hear, &heard);
            EXPECT_EQ(heard.events, c.events);
        }
    }
}

TEST(SeqEventEncoder, ResetForgetsAHalfMessageAndTheRunningStatus) {
    SeqEventEncoder encoder;
    Heard heard;
    // A note-on that still lacks its velocity.
    const Bytes first{0x90, 60};
    encoder.feed(first.data(), first.size(), hear, &heard);
    encoder.reset();
    // Had the half message survived, 100 would complete it as "on 0 60 100"; had only the running
    // status survived, 100 and 61 would make a note. With both forgotten, the data bytes are
    // dropped until 0xB0 starts a new message.
    const Bytes then{100, 61, 1, 0xB0, 1, 2};
    encoder.feed(then.data(), then.size(), hear, &heard);
    EXPECT_EQ(heard.events, std::vector<std::string>{"cc 0 1 2"});
}

// Decoded events carry their own status byte, so a packet reads alone.
TEST(SeqEventDecoder, EventsReadBackAsWholeMessages) {
    // 3102 bytes, so one full event of 3072 and a rest of 30. The pieces read back as they were
    // cut, the second without a start byte.
    const Bytes long_exclusive = sysex(3100);
    struct Case {
        const char *what;
        Bytes in;
        std::vector<Bytes> out;
    } cases[] = {
        {"running status is spelled out", {0x92, 60, 100, 62, 0}, {{0x92, 60, 100}, {0x92, 62, 0}}},
        {"bend keeps both bytes", {0xE5, 0x01, 0x7F}, {{0xE5, 0x01, 0x7F}}},
        {"program and pressure", {0xC3, 9, 0xD3, 7}, {{0xC3, 9}, {0xD3, 7}}},
        {"real time", {0xFA, 0xF8, 0xFC}, {{0xFA}, {0xF8}, {0xFC}}},
        {"song select", {0xF3, 4}, {{0xF3, 4}}},
        {"pieces of a long exclusive",
         long_exclusive,
         {Bytes(long_exclusive.begin(), long_exclusive.begin() + 3072),
          Bytes(long_exclusive.begin() + 3072, long_exclusive.end())}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SeqEventEncoder encoder;
        Heard heard;
        encoder.feed(c.in.data(), c.in.size(), hear, &heard);
        EXPECT_EQ(heard.decoded, c.out);
    }
}

TEST(SeqEventDecoder, EventsWithoutMidiBytesGiveNone) {
    SeqEventDecoder decoder;
    ASSERT_TRUE(decoder.isValid());
    Bytes bytes;
    snd_seq_event_t e;
    // The first two are the sequencer's own announcements; the third is a note with a duration,
    // which no single MIDI message expresses.
    for (int type : {SND_SEQ_EVENT_PORT_START, SND_SEQ_EVENT_CLIENT_EXIT, SND_SEQ_EVENT_NOTE}) {
        snd_seq_ev_clear(&e);
        e.type = snd_seq_event_type_t(type);
        SCOPED_TRACE(int(type));
        EXPECT_EQ(decoder.decode(e, bytes), 0u);
    }
    snd_seq_ev_clear(&e);
    // With length zero there is nothing behind the pointer to read, so the answer has to come from
    // the length alone.
    snd_seq_ev_set_sysex(&e, 0, nullptr);
    EXPECT_EQ(decoder.decode(e, bytes), 0u) << "an empty exclusive";
}

// Scheduler and main thread send on one port: each message fed whole
// leaves whole, never mixed with the other thread's.
TEST(SeqEventEncoder, TwoThreadsFeedingWholeMessagesNeverMixThem) {
    SeqEventEncoder encoder;
    // The tally has no lock of its own: an exact count relies on the encoder running the sink for
    // one thread at a time.
    struct Tally {
        std::vector<std::string> bad;
        int count = 0;
    } tally;
    auto sink = [](void *context, snd_seq_event_t &e) {
        auto *t = static_cast<Tally *>(context);
        ++t->count;
        // Each sender ties its note to its channel, 61 on channel 1 and 62 on channel 2, so a
        // message put together from both threads' bytes gives itself away.
        if (e.type != SND_SEQ_EVENT_NOTEON || e.data.note.note != e.data.note.channel + 60)
            t->bad.push_back(describe(e));
    };
    auto sender = [&](unsigned char channel) {
        const Bytes message{static_cast<unsigned char>(0x90 | channel),
                            static_cast<unsigned char>(60 + channel), 100};
        for (int i = 0; i < 2000; ++i)
            encoder.feed(message.data(), message.size(), sink, &tally);
    };
    std::thread a(sender, 1), b(sender, 2);
    a.join();
    b.join();
    // Two senders of 2000 messages each; a lost or broken message would change the sum even if no
    // wrong note appeared.
    EXPECT_EQ(tally.count, 4000);
    // The text after the check is evaluated only when it fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(tally.bad.empty()) << tally.bad.front();
}

} // namespace
