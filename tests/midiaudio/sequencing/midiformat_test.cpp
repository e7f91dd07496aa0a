// "midiformat": every inlet's messages and the "midievent" and bytes they
// send, note-offs with release velocity, bend ints and floats at each
// "hires" with their neighbours and clamps, the channel argument and inlet,
// assistance and the cold channel inlet.
#include "tests/midiaudio/sequencing/midi_bytes_fixture.h"

#include "qor/attr.h"

namespace {

using qor::test::midibytes::MidiBytesTest;
using qor::test::storage::Step;
using Log = std::vector<std::string>;

// Turns box text and messages into objects and compares what their outlets send with an expected
// log. Each table row gets an object of its own, its messages go in one after another, and the log
// is taken once at the end, so the order across outlets counts as much as the values. The helpers
// bytes() and cat() write the usual logs, and rows that leave that pattern are spelled out.
// Separate tests cover a bend that is not a number, and the assistance, shape and cold inlet.
class MidiFormat : public MidiBytesTest {};

// One row: the steps go to a single object in order, so an earlier step such as a channel change
// affects the later ones. A step without an inlet number goes to the left inlet, and an empty log
// means that nothing may be sent.
struct FormatCase {
    const char *box;
    std::vector<Step> steps;
    Log sent;
};

// Builds the log of one message: outlet 1 sends the whole "midievent" first, then outlet 0 sends
// the bytes singly. So {144, 60, 100} gives "1: midievent 144 60 100", "0: int 144", "0: int 60"
// and "0: int 100".
Log bytes(std::initializer_list<qlong> event) {
    Log out;
    std::string line = "1: midievent";
    for (qlong b : event)
        line += " " + std::to_string(b);
    out.push_back(line);
    bool first = true;
    for (qlong b : event) {
        // Only the bytes after the status are masked: 144 & 0x7F would turn the status into 16.
        out.push_back("0: int " + std::to_string(first ? b : (b & 0x7F)));
        first = false;
    }
    return out;
}

// Joins the logs of several steps in the order the steps are sent, since take() returns them as
// one list.
Log cat(std::initializer_list<Log> parts) {
    Log out;
    for (const Log &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(MidiFormat, EachInletBuildsItsMessage) {
    // Where the numbers come from: below "hires" 1 the low byte is twice the distance from 64, so
    // 66 gives 4 and 70 gives 12, yet 65 still gives 0. With "hires" 1, 0.5 is 8192 + 4096 =
    // 12288, which is 96 * 128, hence 0 and 96. Channels wrap by 16 after subtracting one: 17
    // gives 0, and -1 gives 14, hence 192 + 14 = 206. A 0 in the inlet wraps to 15, while a 0 as
    // argument means the first channel.
    const std::vector<FormatCase> cases = {
        {"midiformat", {{"60 100"}}, bytes({144, 60, 100})},
        {"midiformat", {{"60 0 64"}}, bytes({128, 60, 64})},
        {"midiformat", {{"60 0"}}, bytes({144, 60, 0})},
        {"midiformat", {{"60 0 0"}}, bytes({144, 60, 0})},
        {"midiformat", {{"60 5 64"}}, bytes({144, 60, 5})},
        {"midiformat", {{"60 0 64 1"}}, bytes({144, 60, 0})},
        {"midiformat", {{"60"}}, {}},
        {"midiformat", {{"60.5"}}, {}},
        // Data bytes leave masked to seven bits; "midievent" carries them whole.
        {"midiformat", {{"200 130"}}, {"1: midievent 144 200 130", "0: int 144", "0: int 72",
                                        "0: int 2"}},
        {"midiformat", {{"5 6", 1}}, bytes({160, 5, 6})},
        {"midiformat", {{"7 127", 2}}, bytes({176, 7, 127})},
        {"midiformat", {{"7", 2}}, {}},
        {"midiformat", {{"12", 3}}, bytes({192, 12})},
        {"midiformat", {{"130", 3}}, {"1: midievent 192 130", "0: int 192", "0: int 2"}},
        {"midiformat", {{"99", 4}}, bytes({208, 99})},
        {"midiformat", {{"12.5", 3}, {"1.5", 4}}, {}},
        // Bend ints, "hires" 0: the seven high bits, the low ones made up above 65.
        {"midiformat", {{"127", 5}}, bytes({224, 126, 127})},
        {"midiformat", {{"64", 5}}, bytes({224, 0, 64})},
        {"midiformat", {{"65", 5}}, bytes({224, 0, 65})},
        {"midiformat", {{"66", 5}}, bytes({224, 4, 66})},
        {"midiformat", {{"300", 5}}, bytes({224, 126, 127})},
        {"midiformat", {{"-4", 5}}, bytes({224, 0, 0})},
        {"midiformat", {{"64.9", 5}}, bytes({224, 0, 64})},
        // "hires" 2: the value less 8192, clamped.
        {"midiformat @hires 2", {{"0", 5}}, bytes({224, 0, 64})},
        {"midiformat @hires 2", {{"8191", 5}}, bytes({224, 127, 127})},
        {"midiformat @hires 2", {{"9000", 5}}, bytes({224, 127, 127})},
        {"midiformat @hires 2", {{"-8192", 5}}, bytes({224, 0, 0})},
        {"midiformat @hires 2", {{"-9000", 5}}, bytes({224, 0, 0})},
        {"midiformat @hires 2", {{"1.7", 5}}, bytes({224, 1, 64})},
        // "hires" 1: floats from -1 to 1; ints are taken as floats.
        {"midiformat @hires 1", {{"1.", 5}}, bytes({224, 127, 127})},
        {"midiformat @hires 1", {{"0.5", 5}}, bytes({224, 0, 96})},
        {"midiformat @hires 1", {{"0.", 5}}, bytes({224, 0, 64})},
        {"midiformat @hires 1", {{"-0.5", 5}}, bytes({224, 0, 32})},
        {"midiformat @hires 1", {{"-1.", 5}}, bytes({224, 0, 0})},
        {"midiformat @hires 1", {{"1.5", 5}}, bytes({224, 127, 127})},
        {"midiformat @hires 1", {{"-1.5", 5}}, bytes({224, 0, 0})},
        {"midiformat @hires 1", {{"1", 5}}, bytes({224, 127, 127})},
        {"midiformat @hires 1", {{"0", 5}}, bytes({224, 0, 64})},
        // Other "hires" values send no bend.
        {"midiformat @hires 3", {{"64", 5}, {"0.5", 5}}, {}},
        // Channels: the argument, then the cold inlet.
        {"midiformat 0", {{"60 100"}}, bytes({144, 60, 100})},
        {"midiformat 16", {{"60 100"}}, bytes({159, 60, 100})},
        {"midiformat 17", {{"60 100"}}, bytes({144, 60, 100})},
        {"midiformat 3 @hires 2", {{"0", 5}}, bytes({226, 0, 64})},
        {"midiformat 0", {{"0", 6}, {"60 100"}}, bytes({159, 60, 100})},
        {"midiformat", {{"17", 6}, {"60 0 64"}}, bytes({128, 60, 64})},
        {"midiformat", {{"-1", 6}, {"12", 3}}, bytes({206, 12})},
        {"midiformat", {{"5", 6}, {"1 2", 1}, {"3 4", 2}, {"9", 4}, {"70", 5}},
         cat({bytes({164, 1, 2}), bytes({180, 3, 4}), bytes({212, 9}), bytes({228, 12, 70})})},
    };
    for (const FormatCase &c : cases) {
        std::string trace = c.box;
        for (const Step &s : c.steps)
            trace += std::string(" | ") + std::to_string(s.inlet) + "<" + s.message;
        SCOPED_TRACE(trace);
        // A new object for each row, so that no channel or "hires" carries over from the row
        // before.
        object *x = make(c.box);
        ASSERT_NE(x, nullptr);
        listen(x);
        for (const Step &s : c.steps)
            send(x, s.message, s.inlet);
        EXPECT_EQ(take(), c.sent);
    }
}

// A NaN compares false with both bounds, so a clamp made of comparisons alone would let it through
// to the conversion into bytes.
TEST_F(MidiFormat, ANotANumberBendSendsNothing) {
    object *x = make("midiformat @hires 1");
    ASSERT_NE(x, nullptr);
    listen(x);
    atom nan;
    atom_setfloat(&nan, std::nan(""));
    // An outlet without an owner, connected to the bend inlet, delivers the NaN as a real float
    // instead of as message text.
    outlet *line = outlet_new(nullptr, nullptr);
    ASSERT_EQ(outlet_add(line, inlet_nth(x, 5)), 0);
    outlet_float(line, std::nan(""));
    outlet_delete(line);
    EXPECT_EQ(take(), Log{});
}

TEST_F(MidiFormat, ShapeAssistanceAndTheColdChannelInlet) {
    expect_shape({"midiformat", "midiformat", 7, 2});
    object *x = make("midiformat");
    ASSERT_NE(x, nullptr);
    const char *bends[] = {" Pitch Bend (0-127)", " Pitch Bend (-1 to 1)",
                           " Pitch Bend (-8192 to 8191)"};
    // The same object is asked again after each change, so the bend text must follow the
    // attribute's present value and not the one at creation.
    for (qlong hires = 0; hires < 3; hires++) {
        object_attr_setlong(x, gensym("hires"), hires);
        expect_assistance(x,
                          {" Note-on or Note-off (list: Pitch, Velocity)",
                           " Poly Key Pressure (list: Key, Value)",
                           " Control Change (list: Controller Number, Value)", " Program Change",
                           " After Touch", bends[hires], " Set MIDI Channel"},
                          {" MIDI Message Output", "midievent Message Output"});
    }
    for (qlong n = 0; n < 7; n++) {
        // Cleared for each inlet, so a 1 can only come from this call; an inlet that leaves it
        // alone counts as hot.
        char cold = 0;
        object_method(x, gensym("inletinfo"), nullptr, reinterpret_cast<void *>(n), &cold);
        EXPECT_EQ(cold, n == 6 ? 1 : 0) << "inlet " << n;
    }
    expect_shape({"midiparse", "midiparse", 1, 8});
}

} // namespace
