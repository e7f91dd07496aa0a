// The raw byte objects over the test driver: which packets reach "midiin",
// "rtin" and "sysexin" and on which ports, a system-exclusive packet
// longer than 64 KB, the copy of the bytes on two schedulers (and the one
// allocation a long packet costs), a poll inside a delivery, and
// "midiout" sending single bytes.
#include "tests/midiaudio/midiobjects/midi_object_fixture.h"

#include "midiaudio/midiobjects/midi_raw.h"
#include "core/memory/alloc_failure.h"
#include "core/classes/class_record.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/scheduler.h"

#include <algorithm>
#include <thread>

namespace {

using namespace qor::test::midi;
using qor::test::PostCapture;

class MidiRawObjects : public MidiObjectsTest {
protected:
    void SetUp() override {
        MidiObjectsTest::SetUp();
        lettered_inputs();
    }
    // The bytes one object heard, as ints in order.
    std::vector<qlong> bytes_heard() {
        std::vector<qlong> out;
        for (const std::string &line : heard)
            out.push_back(std::stol(line.substr(line.rfind(' ') + 1)));
        heard.clear();
        return out;
    }
};

using Packet = std::pair<int, std::vector<unsigned char>>; // 0 Keys, 1 Pads

TEST_F(MidiRawObjects, EachClassHearsItsBytesFromItsPort) {
    const std::vector<Packet> traffic = {
        {0, {0xF8}},                 // clock
        {1, {0xFA, 0x90, 1}},        // start, with bytes that are not delivered
        {0, {0x90, 60, 100}},        // a note
        {0, {0xF0, 1, 2}},           // system exclusive over three packets
        {0, {3, 4}},
        {0, {5, 0xF7}},
        {0, {0x80, 60, 0}},          // after the end: not system exclusive
        {1, {0xF0, 9, 0xF7}},        // a whole message in one packet
        {1, {0xB0, 7, 1}},
    };
    struct Case {
        const char *text;
        std::vector<qlong> bytes;
    } cases[] = {
        {"midiin", {0x90, 60, 100, 0xF0, 1, 2, 3, 4, 5, 0xF7, 0x80, 60, 0}},
        {"midiin 1", {0xF0, 9, 0xF7, 0xB0, 7, 1}},
        {"midiin b", {0xF0, 9, 0xF7, 0xB0, 7, 1}},
        {"rtin", {0xF8, 0xFA}},
        {"rtin a", {0xF8}},
        {"rtin Pads", {0xFA}},
        {"sysexin", {0xF0, 1, 2, 3, 4, 5, 0xF7, 0xF0, 9, 0xF7}},
        {"sysexin a", {0xF0, 1, 2, 3, 4, 5, 0xF7}},
        {"sysexin b", {0xF0, 9, 0xF7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        object *x = make(c.text);
        ASSERT_NE(x, nullptr);
        heard.clear();
        listen(x);
        for (const Packet &pk : traffic)
            packet(pk.first ? pads : keys, pk.second);
        EXPECT_EQ(bytes_heard(), c.bytes);
        atom off = L(0);
        typedmess(x, gensym("enable"), 1, &off);
        for (const Packet &pk : traffic)
            packet(pk.first ? pads : keys, pk.second);
        EXPECT_TRUE(heard.empty()) << "a disabled object stays silent";
    }
}

TEST_F(MidiRawObjects, ThreeSystemExclusivePacketsAreThreeMessages) {
    object *x = make("sysexin a");
    ASSERT_NE(x, nullptr);
    std::vector<qlong> lengths;
    for (const std::vector<unsigned char> &bytes :
         std::vector<std::vector<unsigned char>>{{0xF0, 1, 2}, {3, 4}, {5, 0xF7}, {0x90, 1, 1}}) {
        heard.clear();
        listen(x);
        packet(keys, bytes);
        lengths.push_back(qlong(heard.size()));
        for (object *r : recorders)
            outlet_rm(outlet_nth(x, 0), r);
    }
    EXPECT_EQ(lengths, (std::vector<qlong>{3, 2, 2, 0}));
}

TEST_F(MidiRawObjects, APacketOver64KBComesOutWhole) {
    object *x = make("sysexin");
    ASSERT_NE(x, nullptr);
    listen(x);
    std::vector<unsigned char> bytes(70000, 0x11);
    bytes.front() = 0xF0;
    bytes[65536] = 0x22;
    bytes.back() = 0xF7;
    packet(keys, bytes);
    const std::vector<qlong> got = bytes_heard();
    ASSERT_EQ(got.size(), bytes.size());
    EXPECT_EQ(got[0], 0xF0);
    EXPECT_EQ(got[65536], 0x22);
    EXPECT_EQ(got.back(), 0xF7);
}

// A receiver on another scheduler gets the copy later, from its own clock:
// the copy must outlive the send and be freed after that last delivery
// (the address sanitizer sees a use after free, the leak checker a copy
// never freed).
TEST_F(MidiRawObjects, TheCopyOutlivesTheSendUntilTheLastSchedulerHeardIt) {
    scheduler *other = scheduler_new();
    ASSERT_NE(other, nullptr);
    symbol *pound_p = gensym("#P");
    object *loading = pound_p->thing;
    pound_p->thing = nullptr;
    auto *p2 = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    pound_p->thing = loading;
    ASSERT_NE(p2, nullptr);
    object_obex_store(p2, gensym("#S"), other);
    object *here = make("rtin");
    object *box = qor::test::make_object_box(p2, "rtin");
    ASSERT_TRUE(here && box);
    object *there = jbox_get_object(box);
    listen(here);
    listen(there);
    for (unsigned char clock : {0xF8, 0xFC}) {
        sysmidi_enqbigpacket(keys, &clock, 1, 1, 0.0);
        std::thread([] { sched_poll(1); }).join();
    }
    // Whatever was queued is delivered by each scheduler's own clock.
    for (scheduler *s : {scheduler_fromobject(here), other}) {
        double t = 0;
        scheduler_gettime(s, &t);
        scheduler_run(s, t + 100000);
    }
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"0: int 248", "0: int 248", "0: int 252",
                                               "0: int 252"}));
    object_free(p2);
    object_free(other);
}

// A system-exclusive packet of 4,096 bytes heard by a "sysexin" alone:
// one allocation, the copy its receivers share (no copy for the raw
// channel nobody hears, no block of its own for the packet once the
// poll's lent one has grown to it).
TEST_F(MidiRawObjects, ALongPacketHeardBySysexinAloneCostsOneCopy) {
    object *x = make("sysexin a");
    ASSERT_NE(x, nullptr);
    listen(x);
    std::vector<unsigned char> bytes(4096, 0x11);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    packet(keys, bytes); // the lent block grows to the packet once
    heard.clear();
    qor::alloc_fail_next(1, 1); // the copy passes; a second allocation fails
    packet(keys, bytes);
    const qlong left = qor::alloc_failures_left();
    qor::alloc_fail_next(0);
    EXPECT_EQ(left, 1) << "more than the one copy";
    EXPECT_EQ(bytes_heard().size(), bytes.size());
}

// A receiver that polls while a packet is delivered (a second long packet
// waiting) must not find the first packet's bytes overwritten by the
// second's: the block lent to the outer delivery is not lent again.
struct Poller {
    object ob;
    t_midiportinfo *port;
    std::vector<unsigned char> *next;
    bool polled;
};

void poller_int(Poller *x, qlong) {
    if (x->polled)
        return;
    x->polled = true;
    sysmidi_enqbigpacket(x->port, x->next->data(), qlong(x->next->size()), 1, 0.0);
    sched_poll(1);
}

TEST_F(MidiRawObjects, APollInsideADeliveryLeavesTheOuterPacketsBytesAlone) {
    static qorclass *poller_class = [] {
        qorclass *c = class_new("midi_raw_test_poller", nullptr, nullptr, sizeof(Poller), nullptr, 0);
        class_addmethod(c, qor::as_method(poller_int), "int", ATOM_LONG, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    std::vector<unsigned char> first(200, 0x21), second(300, 0x42);
    for (auto *v : {&first, &second}) {
        v->front() = 0xF0;
        v->back() = 0xF7;
    }
    object *raw = make("midiin a");
    object *sysex = make("sysexin a");
    ASSERT_TRUE(raw && sysex);
    auto *poller = static_cast<Poller *>(object_alloc(poller_class));
    poller->port = keys;
    poller->next = &second;
    poller->polled = false;
    outlet_add(outlet_nth(raw, 0), poller);
    listen(sysex);
    packet(keys, first);
    poll_all();
    EXPECT_TRUE(poller->polled);
    const std::vector<qlong> got = bytes_heard();
    std::vector<qlong> a(first.begin(), first.end()), b(second.begin(), second.end());
    std::vector<qlong> ab = a, ba = b;
    ab.insert(ab.end(), b.begin(), b.end());
    ba.insert(ba.end(), a.begin(), a.end());
    EXPECT_TRUE(got == ab || got == ba) << "each packet whole, once";
    outlet_rm(outlet_nth(raw, 0), poller);
    object_free(poller);
}

TEST_F(MidiRawObjects, MidiinWithoutAPortAtItsOffsetHearsNothing) {
    object *x = make("midiin 3");
    ASSERT_NE(x, nullptr);
    listen(x);
    packet(keys, {0x90, 1, 1});
    packet(pads, {0x90, 1, 1});
    EXPECT_TRUE(heard.empty());
    EXPECT_STREQ(object_attr_getsym(x, gensym("name"))->name, "");
}

TEST_F(MidiRawObjects, OtherKindsAndShortInputMessagesAreIgnored) {
    object *x = make("midiin");
    ASSERT_NE(x, nullptr);
    listen(x);
    const unsigned char bytes[] = {0x90, 1, 2};
    qor::midi::midiin_sendinput(0, scheduler_getglobal(), nullptr, keys, bytes, 3);
    qor::midi::midiin_sendinput(4, scheduler_getglobal(), nullptr, keys, bytes, 3);
    atom two[2];
    atom_setobj(two, keys);
    atom_setlong(two + 1, 3);
    typedmess(x, gensym("input"), 2, two);
    EXPECT_TRUE(heard.empty());
    object_method(x, gensym("input1"), keys, const_cast<unsigned char *>(bytes), (void *)2);
    EXPECT_EQ(bytes_heard(), (std::vector<qlong>{0x90, 1}));
}

TEST_F(MidiRawObjects, RawObjectsDescribeTheirInletAndOutlet) {
    struct Case {
        const char *text;
        std::vector<std::string> inlets, outlets;
    } cases[] = {
        {"midiin", {" port Message Sets MIDI Input Port/Device"}, {" Raw MIDI Messages"}},
        {"rtin", {" port Message Sets MIDI Input Port/Device"}, {" Incoming MIDI Clock Messages"}},
        {"sysexin", {" port Message Sets MIDI Input Port/Device"}, {" System-Exclusive Messages"}},
        {"midiout", {" Raw MIDI Messages"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        object *x = make(c.text);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(outlet_count(x), qlong(c.outlets.size()));
        Assistance::expect_assistance(x, c.inlets, c.outlets);
    }
}

TEST_F(MidiRawObjects, MidioutSendsSingleBytesInOrder) {
    tell("createoutport", {S("Out2")});
    tell("portoffset", {S("outnum"), S("Out2"), L(16)});
    tell("portabbrev", {S("outnum"), S("Out2"), L(2)});
    struct Case {
        const char *text;
        std::vector<atom> list;
        std::vector<std::string> sends;
    } cases[] = {
        {"midiout", {L(144), L(60), L(100)}, {"Synth 144", "Synth 60", "Synth 100"}},
        {"midiout", {L(144), S("x"), qor::test::F(60.5), L(300)}, {"Synth 144", "Synth 44"}},
        {"midiout b", {L(-1), L(0xF8)}, {"Out2 255", "Out2 248"}},
        {"midiout 1", {L(1)}, {"Synth 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        object *x = make(c.text);
        ASSERT_NE(x, nullptr);
        take_sends();
        std::vector<atom> list = c.list;
        typedmess(x, gensym("list"), int16_t(list.size()), list.data());
        EXPECT_EQ(take_sends(), c.sends);
    }
    object *x = make("midiout");
    atom byte = qor::test::F(200.7);
    typedmess(x, gensym("float"), 1, &byte);
    EXPECT_EQ(take_sends(), std::vector<std::string>{"Synth 200"});
    atom off = L(0);
    typedmess(x, gensym("enable"), 1, &off);
    typedmess(x, gensym("int"), 1, &byte);
    EXPECT_TRUE(take_sends().empty());
}

TEST_F(MidiRawObjects, MidioutInfoListsThePorts) {
    object *x = make("midiout");
    ASSERT_NE(x, nullptr);
    PostCapture posts;
    object_method(x, gensym("info"));
    EXPECT_TRUE(posts.contains("output ports"));
    EXPECT_TRUE(posts.contains(" 1 -- Synth (qortestmidi)"));
}

} // namespace
