// "midiparse": byte streams and what its outlets send in order, running
// status and the bytes that end it, note-off velocities, programs, bend at
// each "hires" and its extremes, "bang", assistance and the attribute.
#include "tests/midiaudio/sequencing/midi_bytes_fixture.h"

#include "qor/attr.h"
#include "qor/attrprops.h"

namespace {

using qor::test::midibytes::MidiBytesTest;
using Log = std::vector<std::string>;

class MidiParse : public MidiBytesTest {};

struct ParseCase {
    const char *box;
    std::vector<qlong> bytes;
    Log sent;
};

TEST_F(MidiParse, ByteStreamsBecomeMessagesInOutletOrder) {
    const std::vector<ParseCase> cases = {
        {"midiparse", {144, 60, 100, 62, 90},
         {"6: int 1", "0: list 60 100", "7: midievent 144 60 100",
          "6: int 1", "0: list 62 90", "7: midievent 144 62 90"}},
        // A real-time byte between the data bytes ends the running status.
        {"midiparse", {144, 60, 248, 100, 62, 90}, {}},
        // A system byte too; a new status starts again.
        {"midiparse", {144, 60, 100, 242, 1, 2, 145, 1, 2},
         {"6: int 1", "0: list 60 100", "7: midievent 144 60 100",
          "6: int 2", "0: list 1 2", "7: midievent 145 1 2"}},
        // Note off: the note list carries 0, "midievent" the real velocity.
        {"midiparse", {0x8F, 60, 64}, {"6: int 16", "0: list 60 0", "7: midievent 143 60 64"}},
        {"midiparse", {0xA1, 5, 6}, {"6: int 2", "1: list 5 6", "7: midievent 161 5 6"}},
        {"midiparse", {0xB2, 7, 127, 1, 0},
         {"6: int 3", "2: list 7 127", "7: midievent 178 7 127",
          "6: int 3", "2: list 1 0", "7: midievent 178 1 0"}},
        // Programs raw, one data byte each, running status kept.
        {"midiparse", {0xC0, 0, 127},
         {"6: int 1", "3: int 0", "7: midievent 192 0", "6: int 1", "3: int 127",
          "7: midievent 192 127"}},
        {"midiparse", {0xD3, 99}, {"6: int 4", "4: int 99", "7: midievent 211 99"}},
        // Data bytes without a status are ignored; negative ones are taken mod 128.
        {"midiparse", {60, 100, 144, -68, -28},
         {"6: int 1", "0: list 60 100", "7: midievent 144 60 100"}},
        // A byte of the status range beyond 255 keeps its low eight bits.
        {"midiparse", {256 + 144, 1, 2}, {"6: int 1", "0: list 1 2", "7: midievent 144 1 2"}},
        // Bend at each resolution: 0/0, 0/64 and 127/127.
        {"midiparse", {224, 0, 0, 0, 64, 127, 127},
         {"6: int 1", "5: int 0", "7: midievent 224 0 0", "6: int 1", "5: int 64",
          "7: midievent 224 0 64", "6: int 1", "5: int 127", "7: midievent 224 127 127"}},
        {"midiparse @hires 1", {224, 0, 0, 0, 64, 127, 127},
         {"6: int 1", "5: float -1", "7: midievent 224 0 0", "6: int 1", "5: float 0",
          "7: midievent 224 0 64", "6: int 1", "5: float 0.9998779296875",
          "7: midievent 224 127 127"}},
        {"midiparse @hires 2", {224, 0, 0, 0, 64, 127, 127},
         {"6: int 1", "5: int -8192", "7: midievent 224 0 0", "6: int 1", "5: int 0",
          "7: midievent 224 0 64", "6: int 1", "5: int 8191", "7: midievent 224 127 127"}},
    };
    for (const ParseCase &c : cases) {
        std::string trace = c.box;
        for (qlong b : c.bytes)
            trace += " " + std::to_string(b);
        SCOPED_TRACE(trace);
        object *x = make(c.box);
        ASSERT_NE(x, nullptr);
        listen(x);
        feed(x, c.bytes);
        EXPECT_EQ(take(), c.sent);
    }
}

TEST_F(MidiParse, BangAndFloatsAndAHalfMessage) {
    object *x = make("midiparse");
    ASSERT_NE(x, nullptr);
    listen(x);
    feed(x, {144, 60});
    send(x, "bang"); // forgets the status and the pending byte
    feed(x, {100, 62, 90});
    EXPECT_EQ(take(), Log{});
    send(x, "176.9");
    send(x, "7.5");
    send(x, "64.2");
    EXPECT_EQ(take(), (Log{"6: int 1", "2: list 7 64", "7: midievent 176 7 64"}));
}

// A message whose outlets nobody hears sends nothing yet ends as a heard
// one does: the running status goes on from the next data byte.
TEST_F(MidiParse, AMessageNobodyHearsKeepsTheRunningStatus) {
    object *x = make("midiparse");
    ASSERT_NE(x, nullptr);
    feed(x, {144, 60, 100, 62});
    listen(x);
    feed(x, {90, 64, 1});
    EXPECT_EQ(take(), (Log{"6: int 1", "0: list 62 90", "7: midievent 144 62 90", "6: int 1",
                           "0: list 64 1", "7: midievent 144 64 1"}));
}

TEST_F(MidiParse, AssistanceFollowsTheBendResolution) {
    object *x = make("midiparse");
    ASSERT_NE(x, nullptr);
    const char *bends[] = {"Pitch Bend (0-127)", "Pitch Bend (-1 to 1)", "Pitch Bend (-8192 to 8191)"};
    for (qlong hires = 0; hires < 3; hires++) {
        object_attr_setlong(x, gensym("hires"), hires);
        expect_assistance(x, {" MIDI Message Input"},
                          {"Note-on and Note-off (list: Pitch, Velocity)",
                           "Poly Key Pressure (list: Key, Value)",
                           "Control Change (list: Controller Number, Value)", "Program Change",
                           "Aftertouch", bends[hires], "MIDI Channel", "midievent Message"});
    }
}

TEST_F(MidiParse, HiresIsAnEnumeratedBasicAttribute) {
    object *x = make("midiparse");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getlong(x, gensym("hires")), 0);
    auto property = [&](const char *name) {
        qlong argc = 0;
        atom *argv = nullptr;
        std::string text;
        if (object_attr_attr_getvalueof(x, gensym("hires"), gensym(name), &argc, &argv) ==
                QERR_NONE && argv) {
            for (qlong i = 0; i < argc; i++) {
                if (i)
                    text += "|";
                text += atom_gettype(argv + i) == ATOM_SYM ? atom_getsym(argv + i)->name
                                                           : std::to_string(atom_getlong(argv + i));
            }
            sysmem_freeptr(argv);
        }
        return text;
    };
    EXPECT_EQ(property("style"), "enumindex");
    EXPECT_EQ(property("enumvals"), "Off (0-127)|Float (-1 to 1)|14-bit Fixed (-8192 to 8191)");
    EXPECT_EQ(property("label"), "High-resolution Pitch Bend");
    EXPECT_EQ(property("category"), "Behavior");
    EXPECT_EQ(property("introduced"), "7.2.0");
    EXPECT_EQ(property("basic"), "1");
    EXPECT_EQ(property("default"), "0");
}

} // namespace
