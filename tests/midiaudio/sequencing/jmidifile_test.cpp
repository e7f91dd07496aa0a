// "jmidifile": bytes assembled into events (running status, system
// exclusive whole and unfinished, corrupt streams with the lines they
// log), the event edits, and files: written without and with keep-tracks
// and read back by the toolkit's own reader (tracks, ticks, tempo changes
// at 90 and 140 beats per minute), a three-track file read and written
// again, and write failures that keep the old file.
#include "midiaudio/sequencing/jmidifile.h"

#include "platform/files/scoped_file_calls.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;

// One event as the tests compare it. Times must be equal to the last bit, so results that involve
// rounding are checked with EXPECT_NEAR instead.
struct Event {
    double time;
    std::vector<int> bytes;
    bool operator==(const Event &o) const { return time == o.time && bytes == o.bytes; }
};

// Lets a failed comparison print events readably, for instance (500: 128 60 0).
std::ostream &operator<<(std::ostream &os, const Event &e) {
    os << "(" << e.time << ":";
    for (int b : e.bytes)
        os << " " << b;
    return os << ")";
}

// Fixture holding one fresh object for each test, with helpers that feed it bytes, list its
// events, and write or read files through JUCE alone, so that the object's files are judged by an
// independent reader.
class MidiFileObject : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        jmidifile_initclass();
        x = static_cast<t_jmidifile *>(object_new(gensym("nobox"), gensym("jmidifile")));
        // A fatal failure in SetUp keeps the test body from running, so the tests may use x
        // unchecked. TearDown still runs, hence its own check.
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override {
        if (x)
            object_free(x);
    }
    // Feeds the bytes singly, as a live stream would, all with the same time. An event spread over
    // several calls takes the time of the byte that completes it.
    void add(double time, std::initializer_list<int> bytes) {
        for (int b : bytes) {
            t_midifile_byte one{time, static_cast<unsigned char>(b)};
            jmidifile_addbyte(x, &one);
        }
    }
    // Reads the events by index in the order the object holds them, which after some edits is not
    // time order. The bytes are copied out, so a list stays valid for comparison after the object
    // has changed.
    static std::vector<Event> events(t_jmidifile *of) {
        std::vector<Event> out;
        for (qlong i = 0; i < jmidifile_getnumevents(of); i++) {
            t_midifile_event e;
            EXPECT_EQ(jmidifile_getevent(of, i, &e), 0);
            out.push_back({e.time, std::vector<int>(e.bytes, e.bytes + e.count)});
        }
        return out;
    }
    std::vector<Event> events() const { return events(x); }
    // The file as the toolkit reads it, ticks untouched.
    static juce::MidiFile read_back(const std::string &full) {
        juce::MidiFile file;
        juce::FileInputStream in{juce::File(full)};
        EXPECT_TRUE(in.openedOk()) << full;
        // The false stops JUCE from adding note-offs for notes left open, so the tests see just
        // what was written.
        EXPECT_TRUE(file.readFrom(in, false)) << full;
        return file;
    }
    // Every event of a track that is not a meta event, as (tick: bytes).
    static std::vector<Event> track_events(const juce::MidiFile &file, int track) {
        // Meta events are left out because the writer of a file adds some, such as the end of
        // track. The track must exist, since JUCE answers an index out of range with a null
        // pointer; callers check the number of tracks first.
        std::vector<Event> out;
        for (const auto *h : *file.getTrack(track)) {
            const juce::MidiMessage &m = h->message;
            if (m.isMetaEvent())
                continue;
            out.push_back({m.getTimeStamp(),
                           std::vector<int>(m.getRawData(), m.getRawData() + m.getRawDataSize())});
        }
        return out;
    }
    // Deletes the target first because a JUCE file stream would append to it. Type 1 stands for
    // several tracks played together. A failed ASSERT leaves only this helper, and the calling
    // test goes on.
    static void write_juce(const std::string &full, const juce::MidiFile &file) {
        juce::File target(full);
        target.deleteFile();
        juce::FileOutputStream out(target);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(file.writeTo(out, 1));
    }
    t_jmidifile *x = nullptr;
};

// One stream and its outcome: groups of bytes that share a time, the events expected from them,
// and the exact log lines in order.
struct StreamCase {
    const char *what;
    std::vector<std::pair<double, std::vector<int>>> bytes;
    std::vector<Event> events;
    std::vector<std::string> logged;
};

TEST_F(MidiFileObject, BytesAssembleIntoEventsInTimeOrder) {
    // An event is stamped when its last byte arrives. In "running status" 62 and 90 come at 5 but
    // wait for a third byte, so their event carries time 6. System exclusive is gathered up to 247
    // and then parsed whole: of 240, 1, 144, 247 the first two bytes are used, which gives "2
    // bytes from 4".
    const std::vector<StreamCase> cases = {
        {"a note on and off", {{0, {144, 60, 100}}, {500, {128, 60, 0}}},
         {{0, {144, 60, 100}}, {500, {128, 60, 0}}}, {}},
        {"two-byte kinds", {{1, {192, 5}}, {2, {208, 9}}}, {{1, {192, 5}}, {2, {208, 9}}}, {}},
        {"a real-time byte alone", {{3, {248}}}, {{3, {248}}}, {}},
        {"system exclusive, stamped at its end", {{10, {240, 1, 2}}, {20, {3, 247}}},
         {{20, {240, 1, 2, 3, 247}}}, {}},
        // The toolkit ends system exclusive at any other status byte.
        {"a status byte inside system exclusive", {{10, {240, 1, 144, 247}}}, {{10, {240, 1}}},
         {"jmidifile_addbytes: only used 2 bytes from 4. MIDI stream probably corrupt.\n"}},
        {"out of order times are sorted", {{50, {144, 1, 1}}, {10, {144, 2, 2}}},
         {{10, {144, 2, 2}}, {50, {144, 1, 1}}}, {}},
        // Running status: the two data bytes wait for a third, which is
        // dropped with the corrupt-stream line.
        {"running status", {{0, {144, 60, 100}}, {5, {62, 90}}, {6, {1}}},
         {{0, {144, 60, 100}}, {6, {144, 62, 90}}},
         {"jmidifile_addbytes: only used 2 bytes from 3. MIDI stream probably corrupt.\n"}},
        {"an end without a start", {{0, {247}}}, {},
         {"jmidifile_addbytes: end sysex without start\n", "unknown status byte 0\n"}},
        {"data before any status", {{0, {5}}}, {}, {"unknown status byte 0\n"}},
        {"a status with bytes pending", {{0, {144, 60}}, {1, {176, 7, 1}}},
         {{1, {144, 60, 176}}},
         {"jmidifile_addbytes: status byte should be first\n"}},
        {"a song position waits for its two bytes", {{0, {242}}, {1, {3}}, {2, {4}}},
         {{2, {242, 3, 4}}}, {}},
        // System messages leave no running status.
        {"data after system exclusive", {{0, {240, 1, 247}}, {1, {5}}}, {{0, {240, 1, 247}}},
         {"jmidifile_addbytes: only used 0 bytes from 1. MIDI stream probably corrupt.\n"}},
    };
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Pending bytes and running status live in the object, so each case needs a new one. It
        // replaces x, and TearDown frees the last.
        object_free(x);
        x = static_cast<t_jmidifile *>(object_new(gensym("nobox"), gensym("jmidifile")));
        ASSERT_NE(x, nullptr);
        // Made after the object, so that only lines logged while the bytes go in are compared.
        PostCapture log;
        for (const auto &[time, bytes] : c.bytes)
            for (int b : bytes) {
                t_midifile_byte one{time, static_cast<unsigned char>(b)};
                jmidifile_addbyte(x, &one);
            }
        EXPECT_EQ(events(), c.events);
        std::vector<std::string> lines;
        for (const auto &line : log.lines())
            if (line.kind == PostCapture::kSystemLog)
                lines.push_back(line.text);
        EXPECT_EQ(lines, c.logged);
    }
}

// Nothing counts as an event until 247 arrives, however long the message grows.
TEST_F(MidiFileObject, AnUnfinishedSystemExclusiveIsNoEvent) {
    add(0, {240});
    for (int i = 0; i < 200; i++) // past the first buffer and its doubling
        add(1, {i & 0x7F});
    // The 200 data bytes were masked to stay below 128, so none of them could pass for a status
    // byte and end the message early.
    EXPECT_EQ(jmidifile_getnumevents(x), 0);
    add(2, {247});
    ASSERT_EQ(jmidifile_getnumevents(x), 1);
    t_midifile_event e;
    ASSERT_EQ(jmidifile_getevent(x, 0, &e), 0);
    // 240, then 200 data bytes, then 247 make 202. The data starts at index 1, so the last data
    // byte, 199 & 0x7F = 71, sits at index 200.
    EXPECT_EQ(e.count, 202);
    EXPECT_EQ(e.time, 2);
    EXPECT_EQ(e.bytes[199 + 1], 199 & 0x7F);
}

TEST_F(MidiFileObject, EditsOfEventTimes) {
    EXPECT_EQ(jmidifile_getnumevents(x), 0);
    // Without a sequence the edits have nothing to work on and answer -1, the same answer as for a
    // refused value.
    EXPECT_EQ(jmidifile_setinitialdelay(x, 10), -1) << "no sequence yet";
    EXPECT_EQ(jmidifile_delayevents(x, 10), -1);
    EXPECT_EQ(jmidifile_scaleevents(x, 2), -1);
    add(0, {144, 1, 1});
    add(50, {144, 2, 2});
    add(200, {144, 3, 3});
    auto times = [&] {
        std::vector<double> out;
        for (const Event &e : events())
            out.push_back(e.time);
        return out;
    };
    EXPECT_EQ(jmidifile_setinitialdelay(x, 100), 0);
    // Moving the first event to 100 puts it behind the one at 50, and the list is not sorted
    // again.
    EXPECT_EQ(times(), (std::vector<double>{100, 50, 200})) << "only the first moves";
    EXPECT_EQ(jmidifile_setinitialdelay(x, -1), -1);
    EXPECT_EQ(jmidifile_delayevents(x, 0), -1);
    // This would take the times below zero, 100 to -1 and 50 to -51, so the whole edit is refused.
    EXPECT_EQ(jmidifile_delayevents(x, -101), -1);
    EXPECT_EQ(times(), (std::vector<double>{100, 50, 200})) << "refused edits change nothing";
    // The limit itself is allowed: the earliest event goes from 50 to exactly 0.
    EXPECT_EQ(jmidifile_delayevents(x, -50), 0);
    EXPECT_EQ(times(), (std::vector<double>{50, 0, 150}));
    EXPECT_EQ(jmidifile_scaleevents(x, 2), 0);
    EXPECT_EQ(times(), (std::vector<double>{100, 0, 300}));
    // Values that are not numbers would break time order and the writer.
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        // Every comparison with NaN is false, so a check such as "less than zero" alone would let
        // it through; infinity likewise passes a test for positive values.
        EXPECT_EQ(jmidifile_delayevents(x, bad), -1);
        EXPECT_EQ(jmidifile_scaleevents(x, bad), -1);
        EXPECT_EQ(jmidifile_setinitialdelay(x, bad), -1);
    }
    EXPECT_EQ(times(), (std::vector<double>{100, 0, 300}));
    t_midifile_event e;
    // Three events have indices 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(jmidifile_getevent(x, 3, &e), -1);
    EXPECT_EQ(jmidifile_getevent(x, -1, &e), -1);
    EXPECT_EQ(jmidifile_getevent(x, 0, nullptr), -1);
    jmidifile_clear(x);
    EXPECT_EQ(jmidifile_getnumevents(x), 0);
}

TEST_F(MidiFileObject, TheMessagesAnswerAsTheFunctions) {
    add(0, {144, 1, 1});
    add(40, {144, 2, 2});
    EXPECT_EQ(qlong(object_method(x, gensym("getnumevents"))), 2);
    t_midifile_event e;
    // The untyped call passes pointer-sized words, so index 1 travels as a pointer value and the
    // result comes back cast from one.
    EXPECT_EQ(qlong(object_method(x, gensym("getevent"), reinterpret_cast<void *>(1), &e)), 0);
    EXPECT_EQ(e.time, 40);
    atom a;
    // A float does not travel as a pointer-sized word, so it goes in an atom through the typed
    // call.
    atom_setfloat(&a, 10.0);
    object_method_typed(x, gensym("delayevents"), 1, &a, nullptr);
    EXPECT_EQ(events().front().time, 10);
    object_method(x, gensym("clear"));
    EXPECT_EQ(jmidifile_getnumevents(x), 0);
}

TEST_F(MidiFileObject, WritesOneTrackAt960TicksAndReadsItBack) {
    TempFolder dir("qor_jmidifile");
    EXPECT_EQ(jmidifile_write(x, dir.full("none.mid").c_str(), 0, 0), -1) << "no sequence yet";
    // At 120 beats a minute and 960 ticks a quarter, 500 ms is 960 ticks and 1250 ms is 2400, all
    // whole numbers, so the times survive the round trip exactly.
    add(0, {144, 60, 100});
    add(500, {128, 60, 0});
    add(1250, {240, 1, 2, 247});
    EXPECT_EQ(jmidifile_write(x, "", 0, 0), -1);
    ASSERT_EQ(jmidifile_write(x, dir.full("one.mid").c_str(), 0, 0), 0);
    juce::MidiFile file = read_back(dir.full("one.mid"));
    EXPECT_EQ(file.getTimeFormat(), 960);
    ASSERT_EQ(file.getNumTracks(), 1);
    EXPECT_EQ(track_events(file, 0), (std::vector<Event>{
                                         {0, {144, 60, 100}}, {960, {128, 60, 0}},
                                         {2400, {240, 1, 2, 247}}}));
    // And our reader gives the same times back in ms, notes paired.
    t_jmidifile *y = static_cast<t_jmidifile *>(object_new(gensym("nobox"), gensym("jmidifile")));
    ASSERT_EQ(jmidifile_read(y, dir.full("one.mid").c_str(), 0), 0);
    EXPECT_EQ(events(y), events());
    // The failing reads come after a good one, so that y holds events they could have destroyed.
    EXPECT_EQ(jmidifile_read(y, dir.full("missing.mid").c_str(), 0), -1);
    dir.put("not.mid", "RIFFnot a midi file at all");
    EXPECT_EQ(jmidifile_read(y, dir.full("not.mid").c_str(), 0), -1);
    EXPECT_EQ(jmidifile_read(y, nullptr, 0), -1);
    EXPECT_EQ(events(y), events()) << "a failed read changes nothing";
    // The fixture frees only x, so this second object is freed here.
    object_free(y);
}

// Three tracks: tempo 90 then 140 beats per minute in the first, notes on
// channels 1 and 2 in the others.
juce::MidiFile three_tracks() {
    // The tempo changes at tick 960, two quarters in. The six notes-on and notes-off of the two
    // channels fall on quarters 0 to 5, so both tempos are used and the merged order has to
    // alternate between tracks.
    juce::MidiFile file;
    file.setTicksPerQuarterNote(480);
    juce::MidiMessageSequence tempo, one, two;
    // A tempo event holds whole microseconds a quarter: 60000000 / 90 is cut to 666666. The
    // expected times below use the same cut value.
    tempo.addEvent(juce::MidiMessage::tempoMetaEvent(int(60000000 / 90)), 0);
    tempo.addEvent(juce::MidiMessage::tempoMetaEvent(int(60000000 / 140)), 960);
    one.addEvent(juce::MidiMessage::noteOn(1, 60, juce::uint8(100)), 0);
    one.addEvent(juce::MidiMessage::noteOff(1, 60, juce::uint8(0)), 480);
    one.addEvent(juce::MidiMessage::noteOn(1, 62, juce::uint8(100)), 1440);
    one.addEvent(juce::MidiMessage::noteOff(1, 62, juce::uint8(0)), 1920);
    two.addEvent(juce::MidiMessage::noteOn(2, 40, juce::uint8(90)), 960);
    two.addEvent(juce::MidiMessage::noteOff(2, 40, juce::uint8(0)), 2400);
    file.addTrack(tempo);
    file.addTrack(one);
    file.addTrack(two);
    return file;
}

// Reads the three tracks as one merged list in ms, then writes them twice: with keep-tracks, where
// ticks and tempo events must survive, and without, where the ms times are laid out again on a
// single track.
TEST_F(MidiFileObject, AThreeTrackFileKeepsItsTracksAndTempoChanges) {
    TempFolder dir("qor_jmidifile");
    write_juce(dir.full("three.mid"), three_tracks());
    ASSERT_EQ(jmidifile_read(x, dir.full("three.mid").c_str(), 0), 0);
    // 90 beats per minute: 666.67 ms a quarter for the first 960 ticks,
    // then 140: 428.57 ms.
    const double q90 = int(60000000 / 90) / 1000.0, q140 = int(60000000 / 140) / 1000.0;
    const std::vector<Event> merged = events();
    ASSERT_EQ(merged.size(), 6u) << "tracks merged, meta events gone";
    // One entry for each quarter: two steps of 666.666 ms, then three of 428.571 ms, so the fourth
    // event is due at 1333.332 + 428.571 = 1761.903 ms.
    const double expected[] = {0, q90, q90 * 2, q90 * 2 + q140, q90 * 2 + q140 * 2,
                               q90 * 2 + q140 * 3};
    for (size_t i = 0; i < merged.size(); i++)
        EXPECT_NEAR(merged[i].time, expected[i], 1e-6) << i;

    ASSERT_EQ(jmidifile_write(x, dir.full("kept.mid").c_str(), 0, 1), 0);
    juce::MidiFile kept = read_back(dir.full("kept.mid"));
    ASSERT_EQ(kept.getNumTracks(), 3);
    EXPECT_EQ(kept.getTimeFormat(), 960);
    // At 960 ticks a quarter every tick doubles, whatever the tempo.
    EXPECT_EQ(track_events(kept, 1), (std::vector<Event>{{0, {144, 60, 100}}, {960, {128, 60, 0}},
                                                         {2880, {144, 62, 100}},
                                                         {3840, {128, 62, 0}}}));
    // The low four bits of a status byte hold the channel less one, so 145 and 129 are note-on and
    // note-off on channel 2. Ticks 960 and 2400 have doubled.
    EXPECT_EQ(track_events(kept, 2),
              (std::vector<Event>{{1920, {145, 40, 90}}, {4800, {129, 40, 0}}}));
    juce::MidiMessageSequence tempos;
    kept.findAllTempoEvents(tempos);
    ASSERT_EQ(tempos.getNumEvents(), 2);
    // The tempo change must move with the notes, from tick 960 to 1920, or they would play at
    // other times.
    EXPECT_EQ(tempos.getEventTime(1), 1920);

    // Without keep-tracks one track, at 120 beats per minute.
    ASSERT_EQ(jmidifile_write(x, dir.full("flat.mid").c_str(), 0, 0), 0);
    juce::MidiFile flat = read_back(dir.full("flat.mid"));
    ASSERT_EQ(flat.getNumTracks(), 1);
    // With the tempo fixed, each event's tick comes from its ms: 666.666 ms times 1.92 is
    // 1279.999, rounded to 1280. Written ticks are whole numbers, so a tolerance of 0.5 accepts
    // only that tick.
    const std::vector<Event> one = track_events(flat, 0);
    ASSERT_EQ(one.size(), 6u);
    for (size_t i = 0; i < one.size(); i++)
        EXPECT_NEAR(one[i].time, std::round(expected[i] / (500.0 / 960)), 0.5) << i;
}

// With keep-tracks, bytes added after a read go into the file's own tracks, chosen by the channel
// in their status byte. A channel that no track uses gets a track at the end.
TEST_F(MidiFileObject, AdditionsJoinTheKeptTracksByChannel) {
    TempFolder dir("qor_jmidifile");
    write_juce(dir.full("three.mid"), three_tracks());
    ASSERT_EQ(jmidifile_read(x, dir.full("three.mid").c_str(), 0), 0);
    add(0, {145, 70, 1}); // channel 2: the third track has it
    add(0, {147, 71, 1}); // channel 4: a new track
    add(0, {240, 9, 247}); // no channel: the first track
    ASSERT_EQ(jmidifile_write(x, dir.full("added.mid").c_str(), 0, 1), 0);
    juce::MidiFile file = read_back(dir.full("added.mid"));
    ASSERT_EQ(file.getNumTracks(), 4);
    // The first track held only tempo events, which track_events leaves out, so the addition
    // stands alone here.
    EXPECT_EQ(track_events(file, 0), (std::vector<Event>{{0, {240, 9, 247}}}));
    // At tick 0 the addition comes ahead of the track's own first note, now at tick 1920.
    EXPECT_EQ(track_events(file, 2).front(), (Event{0, {145, 70, 1}}));
    EXPECT_EQ(track_events(file, 3), (std::vector<Event>{{0, {147, 71, 1}}}));
    // Keep-tracks with no file read: the additions alone.
    jmidifile_clear(x);
    add(0, {144, 1, 1});
    ASSERT_EQ(jmidifile_write(x, dir.full("alone.mid").c_str(), 0, 1), 0);
    // One track instead of four shows that the clear also dropped the file read before.
    EXPECT_EQ(read_back(dir.full("alone.mid")).getNumTracks(), 1);
}

// The additions are written at the times they were recorded at, whatever
// was done to the events since, until a clear starts them anew.
TEST_F(MidiFileObject, AdditionsKeepTheirTimesThroughEditsAndReads) {
    TempFolder dir("qor_jmidifile");
    const std::string three = dir.full("three.mid");
    write_juce(three, three_tracks());
    // One edit to run between two additions and the ticks at which all three additions must be
    // written. The calls are kept as functions because they have to run inside the loop, on the
    // events of their own round.
    struct Edit {
        const char *what;
        std::function<qlong()> run;
        std::vector<double> ticks; // of the additions as written
    };
    // At 120 beats per minute 500 ms is 960 ticks; the file read brings
    // its 90 beats per minute: 720 ticks.
    const std::vector<Edit> edits = {
        {"delayevents", [&] { return jmidifile_delayevents(x, 100); }, {0, 960, 1920}},
        {"scaleevents", [&] { return jmidifile_scaleevents(x, 3); }, {0, 960, 1920}},
        {"setinitialdelay", [&] { return jmidifile_setinitialdelay(x, 250); }, {0, 960, 1920}},
        {"read", [&] { return jmidifile_read(x, three.c_str(), 0); }, {0, 720, 1440}},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.what);
        // Forgets the additions of the round before, which would otherwise be written again.
        jmidifile_clear(x);
        add(0, {148, 60, 100}); // channel 5: no track of the file uses it
        add(500, {132, 60, 0});
        // The edit falls between the second and third addition, so the test covers those made
        // before it as well as one made after. Delaying by 100, for example, must still leave the
        // first at tick 0.
        ASSERT_EQ(edit.run(), 0);
        add(1000, {148, 62, 100});
        const std::string name = dir.full(std::string(edit.what) + ".mid");
        ASSERT_EQ(jmidifile_write(x, name.c_str(), 0, 1), 0);
        juce::MidiFile file = read_back(name);
        ASSERT_GE(file.getNumTracks(), 1);
        // Channel 5 belongs to no track of the file, so its additions form the last track: the
        // only one after the first three edits, the fourth after the read. There 500 ms at 666.666
        // ms a quarter is 0.75 quarter, or 720 ticks, and 1000 ms still comes before the tempo
        // change.
        const std::vector<Event> added = track_events(file, file.getNumTracks() - 1);
        EXPECT_EQ(added, (std::vector<Event>{{edit.ticks[0], {148, 60, 100}},
                                             {edit.ticks[1], {132, 60, 0}},
                                             {edit.ticks[2], {148, 62, 100}}}));
    }
}

// Global because the replacement below is a plain function with no object to keep a count in.
int g_failing_writes = 0;
// Fails as the system's write does on a full disk: it returns -1 and sets errno.
ssize_t failing_write(int, const void *, size_t) {
    g_failing_writes++;
    errno = ENOSPC;
    return -1;
}

TEST_F(MidiFileObject, AFailedWriteKeepsTheOldFile) {
    TempFolder dir("qor_jmidifile");
    dir.put("song.mid", "the user's old file");
    add(0, {144, 60, 100});
    {
        // Starts from the real calls and replaces only write, so opening, renaming and deleting
        // files work as usual. The block ends the replacement before the second write below, which
        // has to succeed.
        qor::FileCalls failing = qor::system_file_calls();
        failing.write = failing_write;
        qor::ScopedFileCalls scope(failing);
        EXPECT_EQ(jmidifile_write(x, dir.full("song.mid").c_str(), 0, 0), -1);
    }
    // Shows that the -1 came after the replaced write was reached, not from an earlier refusal.
    EXPECT_GT(g_failing_writes, 0);
    EXPECT_EQ(dir.text("song.mid"), "the user's old file");
    EXPECT_EQ(qor::test::folder_tree(dir.dir), std::set<std::string>{"song.mid"})
        << "no temporary file left";
    // The same object writes well once the real calls are back, so the failure cost it none of its
    // events. "MThd" is the tag that begins every standard MIDI file.
    ASSERT_EQ(jmidifile_write(x, dir.full("song.mid").c_str(), 0, 0), 0);
    EXPECT_EQ(dir.text("song.mid").substr(0, 4), "MThd");
}

} // namespace
