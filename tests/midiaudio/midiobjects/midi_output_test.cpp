// The typed output objects made from box text over the test driver's
// three output ports (offsets 0, 16 and 32): messages into their inlets
// become the driver's recorded sends, port and bytes.
#include "tests/midiaudio/midiobjects/midi_object_fixture.h"

#include "qor/atom.h"
#include "qor/message.h"
#include "qor/sysmem.h"

#include <atomic>
#include <thread>

namespace {

using namespace qor::test::midi;

// Feeds messages to output objects made from box text and compares the driver's log of ports and
// bytes. SetUp lays three ports side by side, 16 channels each, so a channel number picks both a
// port and a status byte. A test makes its object, empties the log with take_sends, sends messages
// through run, and takes the log again. The log is shared static state, so a send left in it would
// show up in the next comparison.
class MidiOutputObjects : public MidiObjectsTest {
protected:
    void SetUp() override {
        MidiObjectsTest::SetUp();
        tell("createoutport", {S("Out2")});
        tell("createoutport", {S("Out3")});
        tell("portabbrev", {S("outnum"), S("Synth"), L(1)});
        tell("portabbrev", {S("outnum"), S("Out2"), L(2)});
        tell("portabbrev", {S("outnum"), S("Out3"), L(3)});
        tell("portoffset", {S("outnum"), S("Out2"), L(16)});
        tell("portoffset", {S("outnum"), S("Out3"), L(32)});
        // The last port starts at offset 32 and holds 16 channels, which gives 48; later
        // expectations clamp channels to this total.
        ASSERT_EQ(sysmidi_outchans(), 48);
    }
    // Messages such as "in2 17" or "float 2.5", one after the other.
    static void run(object *x, const std::vector<const char *> &messages) {
        for (const char *text : messages) {
            atom *argv = nullptr;
            qlong argc = 0;
            // A null argv makes the parser allocate the atoms, so each round frees its own array
            // below. A failed assertion leaves only run, not the calling test.
            ASSERT_EQ(atom_setparse(&argc, &argv, text), 0);
            // The first atom is the selector and is left out of the arguments: "in2 17" parses to
            // two atoms and is sent as in2 with argc 1.
            typedmess(x, atom_getsym(argv), int16_t(argc - 1), argv + 1);
            sysmem_freeptr(argv);
        }
    }
};

// The channel is clamped to 1 to 48 and counted from 0; its low four bits go into the status byte
// and the rest is the port offset. So noteout 19 gives 18 = 16 + 2, which is Out2 and 144 + 2 =
// 146. With a chosen port only the low part counts: channel 40 on b gives 39 mod 16 = 7, so 151.
TEST_F(MidiOutputObjects, InletsBecomeChannelMessagesOnTheChannelsPort) {
    struct Case {
        const char *text;
        std::vector<const char *> messages;
        std::vector<std::string> sends;
    } cases[] = {
        // Channels across the three ports, and their edges.
        {"noteout", {"in1 100", "int 60"}, {"Synth 144 60 100"}},
        {"noteout", {"in2 0", "int 1", "in2 1", "int 2", "in2 16", "int 3"},
         {"Synth 144 1 0", "Synth 144 2 0", "Synth 159 3 0"}},
        {"noteout", {"in2 17", "int 4", "in2 48", "int 5", "in2 49", "int 6"},
         {"Out2 144 4 0", "Out3 159 5 0", "Out3 159 6 0"}},
        {"noteout 19", {"int 60"}, {"Out2 146 60 0"}},
        {"noteout 33", {"int 60"}, {"Out3 144 60 0"}},
        {"noteout 200", {"int 60"}, {"Out3 159 60 0"}},
        // A chosen port keeps; the channel only picks within it.
        {"noteout b", {"int 1", "in2 3", "int 2", "in2 40", "int 3"},
         {"Out2 144 1 0", "Out2 146 2 0", "Out2 151 3 0"}},
        {"noteout Out3 2", {"int 1", "in2 0", "int 2"}, {"Out3 145 1 0", "Out3 144 2 0"}},
        // Velocity 0 is a note-on with velocity 0; values and data clamp.
        {"noteout", {"in1 0", "int 60"}, {"Synth 144 60 0"}},
        {"noteout", {"int -1", "int 0", "int 127", "int 128"},
         {"Synth 144 0 0", "Synth 144 0 0", "Synth 144 127 0", "Synth 144 127 0"}},
        {"noteout", {"in1 -5", "int 1", "in1 200", "int 2", "in1 127", "int 3"},
         {"Synth 144 1 0", "Synth 144 2 127", "Synth 144 3 127"}},
        {"noteout", {"float 60.9", "float -0.5", "float 300.", "in1 64.7", "int 1"},
         {"Synth 144 60 0", "Synth 144 0 0", "Synth 144 127 0", "Synth 144 1 64"}},
        {"noteout", {"enable 0", "int 60", "enable 1", "int 61"}, {"Synth 144 61 0"}},
        // Controller first, then channel; controller 1 only without numbers.
        {"ctlout", {"int 5"}, {"Synth 176 1 5"}},
        {"ctlout 0", {"int 5"}, {"Synth 176 0 5"}},
        {"ctlout 7 2", {"int 5", "in1 10", "int 6"}, {"Synth 177 7 5", "Synth 177 10 6"}},
        {"ctlout 300", {"int 5"}, {"Synth 176 127 5"}},
        {"ctlout 7 18", {"int 5"}, {"Out2 177 7 5"}},
        {"ctlout b 7 3", {"in2 20", "int 5"}, {"Out2 179 7 5"}},
        {"polyout 60 3", {"int 33", "in1 61", "int 34"}, {"Synth 162 60 33", "Synth 162 61 34"}},
        {"polyout", {"int 33"}, {"Synth 160 0 33"}},
        // Programs count from 1.
        {"pgmout", {"int 0", "int 1", "int 2", "int 128", "int 129", "float 2.7"},
         {"Synth 192 0", "Synth 192 0", "Synth 192 1", "Synth 192 127", "Synth 192 127",
          "Synth 192 1"}},
        {"pgmout 2", {"int 5", "in1 17", "int 5"}, {"Synth 193 4", "Out2 192 4"}},
        {"touchout", {"int 50", "in1 2", "int 51", "int 200"},
         {"Synth 208 50", "Synth 209 51", "Synth 209 127"}},
        // Bend sends least significant bits 0 and has no data inlet.
        {"bendout", {"int 64", "in1 3", "int 0", "int 128"},
         {"Synth 224 0 64", "Synth 226 0 0", "Synth 226 0 127"}},
        {"bendout 35", {"int 64"}, {"Out3 226 0 64"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        object *x = make(c.text);
        ASSERT_NE(x, nullptr);
        take_sends();
        run(x, c.messages);
        // Whole vectors are compared, so a missing send, a changed order or a right-inlet message
        // that sent something by itself fails here.
        EXPECT_EQ(take_sends(), c.sends);
    }
}

TEST_F(MidiOutputObjects, ClassesHaveTheirInletsAndAssistance) {
    struct Case {
        const char *text;
        std::vector<std::string> inlets;
    } cases[] = {
        {"noteout", {" Pitch", " Velocity (0 for Note-off)", " MIDI Channel"}},
        {"ctlout", {" Controller Value", " Controller Number", " MIDI Channel"}},
        {"polyout", {" Key Pressure", " Key Number", " MIDI Channel"}},
        {"pgmout", {" Program Change", " MIDI Channel"}},
        {"touchout", {" After Touch", " MIDI Channel"}},
        {"bendout", {" Pitch Bend Amount", " MIDI Channel"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        object *x = make(c.text);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(inlet_count(x), qlong(c.inlets.size()));
        EXPECT_EQ(outlet_count(x), 0);
        Assistance::expect_assistance(x, c.inlets, {});
    }
}

TEST_F(MidiOutputObjects, WithoutAPortAtTheChannelsOffsetNothingIsSent) {
    object *x = make("noteout 40");
    ASSERT_NE(x, nullptr);
    // Channel 40 lies at offset 32, which Out3 gives up by moving to 64, so the object is left
    // without a port.
    tell("portoffset", {S("outnum"), S("Out3"), L(64)});
    take_sends();
    run(x, {"int 60", "in2 41", "int 61"});
    EXPECT_TRUE(take_sends().empty()) << "no port holds channels 33 to 48";
    tell("portoffset", {S("outnum"), S("Out2"), L(32)});
    // No channel is sent again: in2 41 was kept while nothing could be sent, so 40 = 32 + 8 gives
    // status 144 + 8 = 152 on the port that took offset 32.
    run(x, {"int 62"});
    EXPECT_EQ(take_sends(), std::vector<std::string>{"Out2 152 62 0"})
        << "the port now at offset 32";
}

TEST_F(MidiOutputObjects, APortMenuChoiceOrLetterChangeMovesTheOutput) {
    object *x = make("noteout b");
    ASSERT_NE(x, nullptr);
    take_sends();
    // Letters swap: the object stays with its letter.
    tell("portabbrev", {S("outnum"), S("Out2"), L(0)});
    // Out2 has just lost its letter, so b is free for Out3 to take, and the next note must follow
    // the letter to it.
    tell("portabbrev", {S("outnum"), S("Out3"), L(2)});
    run(x, {"int 1"});
    object_method(x, gensym("objectspecific_itemchosen"), (void *)3);
    run(x, {"int 2"});
    EXPECT_EQ(take_sends(), (std::vector<std::string>{"Out3 144 1 0", "Synth 144 2 0"}));
}

} // namespace

namespace {

class MidiOutputThreads : public MidiOutputObjects {};

// A scheduler thread keeps sending while the main thread deletes the port
// under the object: every send reaches a port record that is still alive,
// and the object then sends on the port it moved to.
TEST_F(MidiOutputThreads, APortDeletedUnderASendingNoteout) {
    object *x = make("noteout c");
    ASSERT_NE(x, nullptr);
    take_sends();
    std::atomic<int> sends{0};
    std::atomic<bool> stop{false};
    // No fatal assertion may stand between here and the join: leaving the test with a joinable
    // thread would end the process.
    std::thread sender([&] {
        atom pitch = L(60);
        while (!stop.load()) {
            typedmess(x, gensym("int"), 1, &pitch);
            // Counts after the call returns, so a count of n means n messages were fully handled.
            sends++;
        }
    });
    while (sends.load() < 50)
        std::this_thread::yield();
    tell("deleteoutport", {S("Out3")});
    // Read after the deletion has returned. At most one of the next 50 counted sends can have
    // begun before it, so the last logged one began on the changed port list.
    const int after = sends.load();
    while (sends.load() < after + 50)
        std::this_thread::yield();
    stop = true;
    sender.join();
    // take_sends copies and clears the log without a lock, so it must wait for the join.
    const std::vector<std::string> sent = take_sends();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "Out3 144 60 0");
    EXPECT_EQ(sent.back(), "Synth 144 60 0") << "no port has c any more: the first port";
    run(x, {"int 1"});
    EXPECT_EQ(take_sends(), std::vector<std::string>{"Synth 144 1 0"});
}

} // namespace
