// "follow": scores written as standard MIDI files, played pitch sequences
// with the note counts they send (exact, skipped, late within and after
// the window, wrong, an octave off with and without "-o", look-ahead 0
// and 5), "next" through the internal outlet and the note parser,
// "record" then "follow", the parser fed raw bytes, advancing past the
// end, and the creation errors.
#include "tests/midiaudio/sequencing/midi_bytes_fixture.h"

#include "midiaudio/midiaudio_entries.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;
using Log = std::vector<std::string>;

// Eight notes 100 ms apart (at 120 beats a minute, 960 ticks a beat), each
// followed by its note-off.
const std::vector<int> kScore = {60, 62, 64, 65, 67, 69, 71, 72};

// Fixture that gives each test an eight-note score file in a folder of its own. The inherited
// helpers do the talking: make builds an object, listen records what its outlets send, send
// delivers a message and take hands over what was recorded.
class Follower : public qor::test::midibytes::MidiBytesTest {
protected:
    void SetUp() override {
        MidiBytesTest::SetUp();
        // The class must be registered before a test can make a "follow" object.
        follow_initclass();
        score = write_score("score.mid", kScore, 100);
    }
    // Writes one track of short notes and returns its full path. 960 ticks last 500 ms, so a ms is
    // 1.92 ticks and a 100 ms spacing puts the note-ons at 0, 192, 384 and so on. No tempo event
    // is written, which by the MIDI file standard means 120 beats a minute. The spacing must stay
    // longer than the 10 ticks each note lasts.
    std::string write_score(const char *name, const std::vector<int> &pitches, int spacing_ms) {
        juce::MidiMessageSequence track;
        const double ticks_per_ms = 960.0 / 500.0;
        for (size_t i = 0; i < pitches.size(); i++) {
            const double at = double(i) * spacing_ms * ticks_per_ms;
            track.addEvent(juce::MidiMessage::noteOn(1, pitches[i], juce::uint8(100)), at);
            track.addEvent(juce::MidiMessage::noteOff(1, pitches[i]), at + 10);
        }
        juce::MidiFile file;
        file.setTicksPerQuarterNote(960);
        file.addTrack(track);
        const juce::File out(dir.full(name));
        // A JUCE file stream appends to a file that exists, so an old one has to go first.
        out.deleteFile();
        juce::FileOutputStream stream(out);
        EXPECT_TRUE(stream.openedOk());
        EXPECT_TRUE(file.writeTo(stream));
        return dir.full(name);
    }
    object *follower(const std::string &args = "") {
        object *x = make(("follow " + args).c_str());
        EXPECT_NE(x, nullptr) << args;
        if (x)
            listen(x);
        return x;
    }
    // The counts each played pitch sent, one line of them per pitch.
    Log play(object *x, const std::vector<int> &pitches) {
        // Keeps only the last word of each sent line, so "0: int 2" and "0: int 3" after one pitch
        // become "2 3". A pitch that sends nothing gives an empty string, which keeps the result
        // lined up with the pitches.
        Log out;
        for (int p : pitches) {
            send(x, std::to_string(p).c_str());
            std::string line;
            for (const std::string &sent : take())
                line += (line.empty() ? "" : " ") + sent.substr(sent.rfind(' ') + 1);
            out.push_back(line);
        }
        return out;
    }
    TempFolder dir{"qor_follow"};
    std::string score;
};

// The notes lie 100 ms apart, so a skip is measured in both notes and time. With look-ahead 0,
// after 60 the expected note is 62: 64 lies 100 ms beyond it and is taken, 65 lies 200 ms beyond
// and is refused.
TEST_F(Follower, PlayedPitchesAdvanceThroughTheScore) {
    const struct {
        const char *name;
        std::string options;
        std::vector<int> played;
        Log counts;
    } cases[] = {
        {"exact", "", {60, 62, 64, 65}, {"1", "2", "3", "4"}},
        {"one skipped", "", {60, 64, 65}, {"1", "2 3", "4"}},
        {"skipped then late within the window", "", {60, 64, 62, 65}, {"1", "2 3", "", "4"}},
        {"late after the window", "", {60, 64, 65, 67, 62, 69}, {"1", "2 3", "4", "5", "", "6"}},
        {"wrong", "", {60, 50, 62}, {"1", "", "2"}},
        {"octave off without -o", "", {72, 60}, {"", "1"}},
        {"octave off with -o", "-o ", {72, 49, 74}, {"1", "", "2"}},
        {"look-ahead 0 skips one within the window", " 0", {60, 64}, {"1", "2 3"}},
        {"look-ahead 0 refuses two", " 0", {60, 65, 62}, {"1", "", "2"}},
        {"look-ahead 5 takes three", " 5", {60, 67}, {"1", "2 3 4 5"}},
        {"the last note and past it", "", {60, 62, 64, 65, 67, 69, 71, 72, 72},
         {"1", "2", "3", "4", "5", "6", "7", "8", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string options = c.options;
        // "-o" comes before the file, the numbers after it.
        const bool octave = options.rfind("-o", 0) == 0;
        object *x = follower(octave ? "-o " + score : score + options);
        // The starting count must be taken before play, or it would be credited to the first
        // pitch.
        send(x, "follow 0");
        EXPECT_EQ(take(), Log{"0: int 0"});
        EXPECT_EQ(play(x, c.played), c.counts);
    }
}

TEST_F(Follower, NextSendsTheExpectedNoteThroughTheParserAndEndsAtTheScoresEnd) {
    const std::string two = write_score("two.mid", {60, 67}, 100);
    object *x = follower(two);
    PostCapture posted;
    send(x, "next");
    EXPECT_TRUE(posted.contains("next: need to turn on follow"));
    EXPECT_TRUE(take().empty());
    send(x, "follow");
    EXPECT_EQ(take(), Log{"0: int 0"});
    send(x, "next");
    // The pitch leaves outlet 1 before the count leaves outlet 0, and the comparison holds them to
    // that order.
    EXPECT_EQ(take(), (Log{"1: int 60", "0: int 1"}));
    send(x, "next");
    EXPECT_EQ(take(), (Log{"1: int 67", "0: int 2"}));
    // Cleared so that the line found below can only come from the third "next".
    posted.clear();
    send(x, "next");
    EXPECT_TRUE(posted.contains("end of score"));
    EXPECT_EQ(take(), Log{"0: int 2"}) << "the count is still sent";
}

TEST_F(Follower, AdvancingPastTheEndStopsThereAndSaysSoOnce) {
    object *x = follower(score);
    PostCapture posted;
    send(x, "follow 3");
    EXPECT_EQ(take(), Log{"0: int 3"});
    // A million steps from a score of eight notes: the count stops at 8 and the line is posted
    // once, not once for each step.
    send(x, "follow 1000000");
    EXPECT_EQ(take(), Log{"0: int 8"});
    EXPECT_EQ(posted.count("still end of score"), 1u);
}

// No file is named, so the recorded pitches are the score. The first take comes after "follow" and
// finds only its count, which shows that recording sent nothing.
TEST_F(Follower, ARecordedPerformanceIsFollowedAfterwards) {
    object *x = follower();
    send(x, "record");
    for (int p : {60, 64, 67})
        send(x, std::to_string(p).c_str());
    send(x, "stop");
    send(x, "follow");
    EXPECT_EQ(take(), Log{"0: int 0"});
    EXPECT_EQ(play(x, {60, 64, 67}), (Log{"1", "2", "3"}));
}

// The pitch goes out only once the velocity has arrived. In the last case 255 has its top bit set,
// so it counts as a status byte and breaks off the note that 0x9F began.
TEST_F(Follower, TheNoteParserSendsPitchesOfNoteOnsOnly) {
    object *x = follower();
    const struct {
        std::vector<qlong> bytes;
        Log sent;
    } cases[] = {
        {{144, 60, 100}, {"1: int 60"}},
        {{144, 60, 100, 62, 90}, {"1: int 60", "1: int 62"}}, // running status
        {{128, 60, 0}, {}},
        {{60, 100}, {}}, // data with no status
        {{144, 60, 0xF8, 100}, {}}, // another status byte ends the note
        {{0x9F, 127 + 128, 5}, {}},
    };
    for (const auto &c : cases) {
        for (qlong b : c.bytes)
            object_method_long(x, gensym("in1"), b, nullptr);
        EXPECT_EQ(take(), c.sent);
        // Parser state outlives a case: without this, the running status or half a note left by
        // one case could complete a note in the next.
        object_method_long(x, gensym("in1"), 0xF8, nullptr); // back to idle
    }
}

TEST_F(Follower, CreationErrorsAndDefaults) {
    PostCapture posted;
    const struct {
        std::string args;
        const char *error;
    } cases[] = {
        {"5", "bad filename"},
        {"no_such_score.mid", "couldn't read no_such_score.mid"},
        {score + " two", "third arg needs an integer"},
        {score + " 2 wide", "fourth arg needs an integer"},
    };
    for (const auto &c : cases) {
        posted.clear();
        // A bad argument is reported, yet the object is still made.
        EXPECT_NE(make(("follow " + c.args).c_str()), nullptr) << c.args;
        EXPECT_TRUE(posted.contains(c.error)) << c.args;
    }
    // A negative look-ahead is none: one skipped note needs the window.
    object *x = follower(score + " -3 50");
    send(x, "follow");
    take();
    // After 60 the expected 62 stands at 100 ms and 64 at 200 ms, so 64 is 100 ms ahead, twice the
    // window given. It leaves the position alone, and 62 then matches as note 2.
    EXPECT_EQ(play(x, {60, 64, 62}), (Log{"1", "", "2"})) << "64 lies past the 50 ms window";
}

} // namespace
