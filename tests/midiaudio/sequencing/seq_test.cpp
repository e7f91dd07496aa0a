// "seq": recording with set scheduler times and playback at half, normal
// and double speed, events at one time, ticks every 20.83333333 ms and at
// another rate, system exclusive cut by "stop", the delays and their
// warnings, the text format written, read back and refused, MIDI files by
// name, "print" lines, and "dump" into the text window.
#include "tests/midiaudio/sequencing/midi_bytes_fixture.h"

#include "midiaudio/sequencing/midiseq.h"
#include "files/loading/loading_hooks.h"
#include "patcher/clipboard/clipboard_hooks.h"
#include "platform/files/scoped_file_calls.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/clock.h"
#include "qor/fileformat.h"
#include "qor/obex.h"
#include "qor/path.h"
#include "qor/scheduler.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;
using qor::test::midibytes::MidiBytesTest;
using Log = std::vector<std::string>;

// Plays and records sequences on a clock that the tests move by hand, so that every time can be
// compared exactly. Messages and bytes go in through msg() and at(), which set the time first;
// run() lets the due clocks fire and returns what the outlets sent. What was stored is read
// straight from the object's sequence with events(), and warnings come from posted(). File
// dialogs, the text editor and the system's write call are replaced by functions of this file.
// TearDown() puts the dialog and editor hooks back, so a test may overwrite them freely.
class Sequencer : public MidiBytesTest {
protected:
    // The scheduler is stored in the patcher and made the current one before a test makes its
    // first box. The hook tables are copied here, while they are still untouched.
    void SetUp() override {
        MidiBytesTest::SetUp();
        midiseq_initclass();
        // A scheduler of the patcher's own, whose time stands still
        // between the times the test sets.
        global = scheduler_new();
        ASSERT_NE(global, nullptr);
        scheduler_is_run_by_pluginterface(global);
        object_obex_store(p, gensym("#S"), reinterpret_cast<object *>(global));
        before = scheduler_set(global);
        scheduler_settime(global, 1000);
        saved_loading = qor::loading_hooks();
        saved_clipboard = qor::clipboard_hooks();
    }
    // The base fixture is torn down while the scheduler still exists, because the patcher holds a
    // pointer to it. Only then does the former scheduler become current again and this one get
    // freed.
    void TearDown() override {
        qor::loading_hooks() = saved_loading;
        qor::clipboard_hooks() = saved_clipboard;
        MidiBytesTest::TearDown();
        scheduler_set(before);
        object_free(global);
    }
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value; a
    // null object is handed back without a listener. The cast relies on the object header standing
    // first in t_midiseq.
    t_midiseq *seq(const char *text = "seq") {
        object *x = make(text);
        EXPECT_NE(x, nullptr);
        if (x)
            listen(x);
        return reinterpret_cast<t_midiseq *>(x);
    }
    static object *ob(t_midiseq *x) { return &x->ob; }
    // Bytes into the object at a scheduler time.
    void at(double time, t_midiseq *x, std::initializer_list<qlong> bytes) {
        // The time is set once, so all bytes of a call share it; bytes at different times need
        // calls of their own.
        scheduler_settime(global, time);
        for (qlong b : bytes)
            send(ob(x), std::to_string(b).c_str());
    }
    void msg(double time, t_midiseq *x, const char *message) {
        scheduler_settime(global, time);
        send(ob(x), message);
    }
    // Runs the clocks due up to the time; what the outlets sent meanwhile.
    Log run(double until) {
        // take() also empties the log, so each call returns only what was sent since the last one.
        scheduler_run(global, until);
        scheduler_settime(global, until);
        return take();
    }
    // The note 60 recorded at 0 and its note-off at 500 ms.
    t_midiseq *recorded_note() {
        // Recording starts at 1000, so the bytes at 1000 and 1500 are stored at 0 and 500; the
        // "stop" at 1600 adds no event. The final take() leaves the caller an empty log.
        t_midiseq *x = seq();
        msg(1000, x, "record");
        at(1000, x, {144, 60, 100});
        at(1500, x, {128, 60, 0});
        msg(1600, x, "stop");
        take();
        return x;
    }
    // Copies each event's bytes out by its count, which makes whole sequences comparable with ==,
    // times included.
    static std::vector<std::pair<double, std::vector<int>>> events(t_midiseq *x) {
        std::vector<std::pair<double, std::vector<int>>> out;
        for (qlong i = 0; i < jmidifile_getnumevents(x->sequence); i++) {
            t_midifile_event e;
            EXPECT_EQ(jmidifile_getevent(x->sequence, i, &e), 0);
            out.push_back({e.time, std::vector<int>(e.bytes, e.bytes + e.count)});
        }
        return out;
    }
    // Keeps only the lines posted by this object. The capture is not emptied, so a test that wants
    // only new lines clears it first.
    static Log posted(const PostCapture &log, object *x) {
        Log out;
        for (const auto &line : log.lines())
            if (line.owner == x)
                out.push_back(line.text);
        return out;
    }
    scheduler *global = nullptr;
    scheduler *before = nullptr;
    // Whole copies of the tables, since tests assign single functions into the live ones.
    qor::LoadingHooks saved_loading;
    qor::ClipboardHooks saved_clipboard;
};

const Log kNoteOn = {"0: int 144", "0: int 60", "0: int 100"};
const Log kNoteOff = {"0: int 128", "0: int 60", "0: int 0"};

// The argument is a speed in units of 1024: 512 puts the note-off at 500 * 1024 / 512 = 1000 ms
// and 2048 at 250 ms. No argument, "bang" and 0 all play at normal speed.
TEST_F(Sequencer, RecordedTimesPlayBackAtTheChosenSpeed) {
    struct Case {
        const char *start;
        double offat; // ms after the start
    } cases[] = {{"start", 500}, {"bang", 500}, {"start 1024", 500}, {"start 512", 1000},
                 {"start 2048", 250}, {"start 0", 500}};
    t_midiseq *x = recorded_note();
    EXPECT_EQ(events(x), (std::vector<std::pair<double, std::vector<int>>>{
                             {0, {144, 60, 100}}, {500, {128, 60, 0}}}));
    double now = 5000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        msg(now, x, c.start);
        EXPECT_EQ(run(now), kNoteOn);
        // One millisecond before it is due nothing may come, which pins the time from below as the
        // next check does from above.
        EXPECT_EQ(run(now + c.offat - 1), Log{});
        Log end = kNoteOff;
        end.push_back("1: bang");
        EXPECT_EQ(run(now + c.offat), end);
        EXPECT_FALSE(x->playing);
        now += 10000;
    }
}

// Both note-ons are stored at 100 and leave in one run. The note-off at 300 would be due at 2300,
// so the "stop" at 2150 must hold back both it and the closing bang.
TEST_F(Sequencer, EventsAtOneTimeGoTogetherAndStopEndsPlayback) {
    t_midiseq *x = seq();
    msg(1000, x, "record");
    at(1100, x, {144, 60, 100, 144, 64, 100});
    at(1300, x, {254}); // active sensing is never recorded
    at(1300, x, {128, 60, 0});
    msg(1300, x, "stop");
    ASSERT_EQ(events(x).size(), 3u);
    EXPECT_EQ(events(x)[0].first, 100);
    msg(2000, x, "start");
    EXPECT_EQ(run(2099), Log{});
    EXPECT_EQ(run(2100), (Log{"0: int 144", "0: int 60", "0: int 100", "0: int 144", "0: int 64",
                              "0: int 100"}));
    msg(2150, x, "stop");
    EXPECT_EQ(run(3000), Log{}) << "stopped before the last event";
}

// The new recording counts on from the last event: 500 plus the 200 ms between "append" and the
// note makes 700.
TEST_F(Sequencer, AppendRecordsAfterTheLastEvent) {
    t_midiseq *x = recorded_note();
    msg(8000, x, "append");
    at(8200, x, {144, 62, 90});
    msg(8300, x, "stop");
    ASSERT_EQ(events(x).size(), 3u);
    EXPECT_EQ(events(x)[2].first, 700);
}

// A negative argument hands the timing to "tick". Here the output is taken right after each tick,
// without running the scheduler, so the tick itself must send the events that are due.
TEST_F(Sequencer, TicksDriveNegativeRates) {
    t_midiseq *x = recorded_note();
    msg(10000, x, "start -1");
    EXPECT_EQ(run(20000), Log{}) << "nothing plays until ticks come";
    // Ticks at the rate of MIDI clock at 120 beats per minute.
    const double tick = 20.83333333, t0 = 30000;
    msg(t0, x, "tick");
    EXPECT_EQ(take(), Log{}) << "the first tick only counts";
    msg(t0 + tick, x, "tick");
    EXPECT_EQ(take(), kNoteOn);
    int k = 2;
    Log heard;
    // The limit of 100 ends the loop if the note-off never comes.
    for (; k < 100 && heard.empty(); k++) {
        msg(t0 + k * tick, x, "tick");
        heard = take();
    }
    Log end = kNoteOff;
    end.push_back("1: bang");
    EXPECT_EQ(heard, end);
    // The loop adds one to k after the tick that was heard, so k - 1 is that tick's index. The
    // first note came at index 1, and 500 / 20.83333333 is 24 ticks, which gives 25.
    EXPECT_EQ(k - 1, 25) << "500 ms of sequence are 24 ticks after the first note";
    EXPECT_FALSE(x->playing);
}

// The events lie at 0, 10 and 400. The last one keeps playback going after the note-off, so no
// bang follows and a later tick still counts.
TEST_F(Sequencer, TicksAtAnotherRateScaleTheClockBetweenThem) {
    t_midiseq *x = seq();
    msg(1000, x, "record");
    at(1000, x, {144, 60, 100});
    at(1010, x, {128, 60, 0});
    at(1400, x, {144, 61, 1});
    msg(1400, x, "stop");
    take();
    msg(2000, x, "start -5");
    // Ticks twice as far apart: each stands for twice the real time.
    msg(3000, x, "tick");
    msg(3042, x, "tick");
    // The second tick plays the event at 0 and sets the scale from the 42 ms gap, 42 / 20.83333333
    // or about 2.016.
    EXPECT_EQ(take(), kNoteOn);
    // The note-off 10 ms of sequence later comes after 10 x 42 / 20.83 ms.
    const double due = 3042 + 10 * 42 / 20.83333333;
    // The note-off is due at about 3062.16, so nothing may come by 3061 and it must be there by
    // 3063.
    EXPECT_EQ(run(std::floor(due) - 1), Log{});
    EXPECT_EQ(run(std::ceil(due)), (Log{"0: int 128", "0: int 60", "0: int 0"}));
    // A long pause is clamped: the scale never exceeds 60 times normal.
    msg(9000, x, "tick");
    // The gap of 5958 ms is cut to 60 * 20.83333333 ms before the division, so the scale ends at
    // 60.
    EXPECT_NEAR(x->scale, 1249.9999997999998 / 20.83333333, 1e-9);
}

// "stop" adds the missing 247 and stores the message at the time of the stop, 200, not at 100
// where its first byte came.
TEST_F(Sequencer, StopCompletesAnUnfinishedSystemExclusive) {
    t_midiseq *x = seq();
    PostCapture log;
    msg(1000, x, "record");
    at(1100, x, {240, 1, 2});
    msg(1200, x, "stop");
    EXPECT_EQ(posted(log, ob(x)), Log{"incomplete sysex"});
    EXPECT_EQ(events(x), (std::vector<std::pair<double, std::vector<int>>>{
                             {200, {240, 1, 2, 247}}}));
    // The capture still holds the first warning, so a size of 1 shows that the second "stop" found
    // nothing left to complete.
    msg(1300, x, "stop");
    EXPECT_EQ(posted(log, ob(x)).size(), 1u) << "once only";
}

// Without events both messages only warn. Afterwards the steps build on each other: "delay 100"
// puts the first event at 100, "addeventdelay 50." moves the second from 500 to 550, and "hook 2."
// doubles that to 1100.
TEST_F(Sequencer, DelaysAndTheirWarnings) {
    t_midiseq *x = seq();
    PostCapture log;
    msg(0, x, "delay 10");
    msg(0, x, "addeventdelay 10.");
    EXPECT_EQ(posted(log, ob(x)), (Log{"empty", "empty"}));
    log.clear();
    x = recorded_note();
    msg(0, x, "delay -5");
    msg(0, x, "addeventdelay -1.");
    msg(0, x, "addeventdelay 0.");
    // Two warnings for three messages: a delay of 0 is accepted silently.
    EXPECT_EQ(posted(log, ob(x)), (Log{"cannot set delay before time 0",
                                       "first event delayed before time 0"}));
    EXPECT_EQ(events(x)[0].first, 0) << "refused delays change nothing";
    msg(0, x, "delay 100");
    EXPECT_EQ(events(x)[0].first, 100);
    EXPECT_EQ(events(x)[1].first, 500) << "only the first event moves";
    msg(0, x, "addeventdelay 50.");
    EXPECT_EQ(events(x)[1].first, 550);
    msg(0, x, "hook 2.");
    EXPECT_EQ(events(x)[1].first, 1100);
    // Values that are no number are refused with a warning of their own.
    log.clear();
    for (const char *bad : {"hook", "addeventdelay"}) {
        atom nan;
        atom_setfloat(&nan, std::nan(""));
        // Goes to the object as a float atom, so the value arrives as a NaN without passing
        // through message text.
        typedmess(ob(x), gensym(bad), 1, &nan);
    }
    EXPECT_EQ(posted(log, ob(x)).size(), 2u);
    EXPECT_EQ(events(x)[1].first, 1100);
    // A NaN is unequal to itself, so this comparison fails exactly when the time has become one.
    EXPECT_EQ(x->seqtime, x->seqtime) << "the sequence time stays a number";
}

// Each event is one line: its time in milliseconds, its bytes in decimal and a semicolon.
TEST_F(Sequencer, TheTextFormatRoundTrips) {
    TempFolder dir("qor_seq");
    t_midiseq *x = recorded_note();
    // A new "record" replaces the former sequence, which is why the file written below holds only
    // these two events.
    msg(2000, x, "record");
    at(2000, x, {144, 60, 100});
    at(2500, x, {240, 1, 2, 3, 247});
    msg(2600, x, "stop");
    PostCapture log;
    const std::string name = dir.full("take.txt");
    send(ob(x), ("write " + name).c_str());
    EXPECT_EQ(dir.text("take.txt"), "0 144 60 100;\n500 240 1 2 3 247;\n");
    EXPECT_EQ(posted(log, ob(x)), Log{"writing: take.txt"});
    log.clear();
    // Any of the four text suffixes writes text.
    for (const char *suffix : {".text", ".TXT", ".TEXT"}) {
        send(ob(x), ("write " + dir.full(std::string("take") + suffix)).c_str());
        EXPECT_EQ(dir.text(std::string("take") + suffix), dir.text("take.txt")) << suffix;
    }
    t_midiseq *y = seq();
    ASSERT_EQ(midiseq_locate(y, gensym(name.c_str())), 0);
    EXPECT_EQ(events(y), events(x));
    // Any number of bytes a message; a message without its semicolon ends
    // reading, keeping what came before.
    dir.put("cut.txt", "10 144 60 100;\n20 192 5;\n30 128 60");
    log.clear();
    // The read reports failure and yet replaces the sequence with the two complete messages; the
    // third, without its semicolon, is dropped.
    EXPECT_NE(midiseq_locate(y, gensym(dir.full("cut.txt").c_str())), 0);
    EXPECT_EQ(events(y), (std::vector<std::pair<double, std::vector<int>>>{
                             {10, {144, 60, 100}}, {20, {192, 5}}}));
    EXPECT_EQ(posted(log, ob(y)), (Log{"reading cut.txt", "bad MIDI file (truncated)"}));
    log.clear();
    EXPECT_NE(midiseq_locate(y, gensym(dir.full("absent.txt").c_str())), 0);
    EXPECT_EQ(posted(log, ob(y)), Log{"could not locate " + dir.full("absent.txt")});
}

// A name without a suffix becomes a MIDI file, and reading it back must restore both times and
// bytes.
TEST_F(Sequencer, MidiFilesByNameAndAFailedWrite) {
    TempFolder dir("qor_seq");
    t_midiseq *x = recorded_note();
    send(ob(x), ("write " + dir.full("song")).c_str());
    EXPECT_EQ(dir.text("song.mid").substr(0, 4), "MThd") << "\".mid\" appended";
    t_midiseq *y = seq();
    send(ob(y), ("read " + dir.full("song.mid")).c_str());
    EXPECT_EQ(events(y), events(x));
    // A folder that is not there: the error, and no file.
    PostCapture log;
    send(ob(x), ("write " + dir.full("none/song.mid")).c_str());
    EXPECT_EQ(posted(log, ob(x)).size(), 1u);
    log.clear();
    dir.put("bad.mid", "MThd but no more");
    send(ob(y), ("read " + dir.full("bad.mid")).c_str());
    EXPECT_EQ(posted(log, ob(y)), Log{"bad.mid: can't open"});
    // Unlike a text file that is cut short, a MIDI file that cannot be opened leaves the stored
    // sequence alone.
    EXPECT_EQ(events(y), events(x)) << "the sequence read before stays";
}

// The number in brackets is the event's time, not its index. The second system exclusive is stored
// at 5, when its 247 came, and of its 22 bytes the first sixteen are printed, then "..." and the
// last.
TEST_F(Sequencer, PrintPostsSixteenEventsByKind) {
    t_midiseq *x = seq();
    PostCapture log;
    send(ob(x), "print");
    EXPECT_EQ(posted(log, ob(x)), Log{"no sequence"});
    msg(1000, x, "record");
    at(1000, x, {144, 60, 100});
    at(1001, x, {192, 7});
    at(1002, x, {240, 1, 2, 247});
    at(1003, x, {248});
    at(1004, x, {240});
    for (int i = 0; i < 20; i++)
        at(1004, x, {i});
    at(1005, x, {247});
    for (int i = 0; i < 12; i++)
        at(1010 + i, x, {176, 7, i});
    msg(1100, x, "stop");
    log.clear();
    send(ob(x), "print");
    Log expected = {"midiseq:",
                    "(0) 144 60 100",
                    "(1) 192 7",
                    "(2) -> sysex start",
                    " -> 240 1 2 247 ",
                    "(3) -> unknown event f8",
                    "(5) -> sysex start",
                    " -> 240 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 ... 247"};
    // Five events come before these, so eleven of the twelve controllers fill the sixteen lines
    // and "..." stands for the last one.
    for (int i = 0; i < 11; i++)
        expected.push_back("(" + std::to_string(10 + i) + ") 176 7 " + std::to_string(i));
    expected.push_back("...");
    EXPECT_EQ(posted(log, ob(x)), expected);
}

std::string g_inserted;
std::string g_encoding;
// Copies the text into globals, as a plain function pointer has no test object to write to.
void editor_inserttext(object *, const char *text, symbol *encoding) {
    g_inserted = text;
    g_encoding = encoding ? encoding->name : "";
}
// The static locals register the class and make the editor once; every later call returns the same
// object.
object *fake_editor(object *, qlong) {
    static qorclass *c = [] {
        qorclass *k = class_new("seq_test_editor", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(editor_inserttext), "inserttext", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    static object *one = static_cast<object *>(object_alloc(c));
    return one;
}
std::string g_chosen;
// Stands in for the open dialog. An empty g_chosen answers as a cancelled dialog, with a nonzero
// result; otherwise the full name is split into folder and file name.
qerr choose(char *name, int16_t *path, uint32_t *type, const uint32_t *, qlong, int16_t,
            const char *, const char *) {
    if (g_chosen.empty())
        return 1;
    char file[PATH_FILENAME_MAX];
    path_frompathname(g_chosen.c_str(), path, file);
    std::strcpy(name, file);
    *type = 0x4D696469;
    return 0;
}

// Numbers are separated by spaces, with a line break after every eighth. The byte 200 does not fit
// a signed char, so printing 200 and not -56 shows that bytes are read as unsigned.
TEST_F(Sequencer, DumpShowsTheFileBytesInTheTextWindow) {
    TempFolder dir("qor_seq");
    std::string bytes;
    for (int i = 0; i < 10; i++)
        bytes += char(i == 9 ? 200 : i);
    dir.put("ten.mid", bytes);
    qor::clipboard_hooks().texteditor_new = fake_editor;
    qor::loading_hooks().jdialog_getfile = choose;
    t_midiseq *x = seq();
    g_chosen = dir.full("ten.mid");
    send(ob(x), "dump");
    EXPECT_EQ(g_inserted, "0 1 2 3 4 5 6 7 \n8 200 ");
    EXPECT_EQ(g_encoding, "utf-8");
    // A dialog answered with a file that is gone.
    PostCapture log;
    g_chosen = dir.full("gone.mid");
    send(ob(x), "dump");
    EXPECT_EQ(posted(log, ob(x)), Log{"gone.mid: can't open"});
    // Cancelled: nothing.
    g_chosen.clear();
    g_inserted.clear();
    send(ob(x), "dump");
    EXPECT_EQ(g_inserted, "");
}

std::string g_proposed;
std::string g_saveto;
uint32_t g_savetype = 0;
// Starts at -1, which the dialog is not expected to pass, so a call that never happened can be
// told from a 0 or 1.
qlong g_autoextension = -1;
// Notes the proposed name before it answers, so that a cancelled dialog can be checked too. The
// name answered need not exist yet.
qerr save_as(char *name, int16_t *path, uint32_t *type, const uint32_t *, qlong, int16_t,
             const char *, const char *, const char *, qlong autoextension) {
    g_proposed = name;
    g_autoextension = autoextension;
    if (g_saveto.empty())
        return 1;
    char file[PATH_FILENAME_MAX];
    path_frompotentialpathname(g_saveto.c_str(), path, file);
    std::strcpy(name, file);
    *type = g_savetype;
    return 0;
}

// One object goes through a cancelled dialog, a MIDI file and a text file, each answer set in the
// globals just before its message.
TEST_F(Sequencer, TheDialogsChooseWhereToReadAndWrite) {
    TempFolder dir("qor_seq");
    qor::loading_hooks().jdialog_savefile = save_as;
    qor::loading_hooks().jdialog_getfile = choose;
    t_midiseq *x = recorded_note();
    g_saveto.clear();
    send(ob(x), "write");
    EXPECT_EQ(g_proposed, "Untitled.mid");
    EXPECT_EQ(g_autoextension, 1);
    EXPECT_TRUE(qor::test::folder_tree(dir.dir).empty()) << "cancelled";
    g_saveto = dir.full("kept.mid");
    g_savetype = 0x4D696469;
    send(ob(x), "write 1"); // an int in place of the name keeps the tracks
    EXPECT_EQ(dir.text("kept.mid").substr(0, 4), "MThd");
    g_saveto = dir.full("notes.txt");
    g_savetype = 0x54455854;
    // The dialog now answers with a text name and a type of its own, and the same message writes
    // text.
    send(ob(x), "write");
    EXPECT_EQ(dir.text("notes.txt"), "0 144 60 100;\n500 128 60 0;\n");
    // Read without a name: the chosen file by its type.
    t_midiseq *y = seq();
    g_chosen = dir.full("kept.mid");
    send(ob(y), "read");
    EXPECT_EQ(events(y), events(x));
    // The creation argument is the name the save dialog proposes.
    PostCapture log;
    // The file is looked for while the box is made, so the capture has to exist before this line.
    // The object is made although the file is missing, and it keeps the name.
    t_midiseq *z = seq("seq nowhere.mid");
    EXPECT_EQ(posted(log, ob(z)), Log{"could not locate nowhere.mid"});
    g_saveto.clear();
    send(ob(z), "write");
    EXPECT_EQ(g_proposed, "nowhere.mid");
}

ssize_t failing_write(int, const void *, size_t) {
    errno = EIO;
    return -1;
}

// A write that fails halfway must leave the old content in place, so the new text may not go
// straight into the existing file.
TEST_F(Sequencer, AFailedTextWriteKeepsTheOldFile) {
    TempFolder dir("qor_seq");
    dir.put("take.txt", "1 2 3;\n");
    t_midiseq *x = recorded_note();
    PostCapture log;
    {
        // Only write() is replaced; opening, closing and the rest still reach the system. The
        // scope ends before the checks read the folder.
        qor::FileCalls failing = qor::system_file_calls();
        failing.write = failing_write;
        qor::ScopedFileCalls scope(failing);
        send(ob(x), ("write " + dir.full("take.txt")).c_str());
    }
    EXPECT_EQ(posted(log, ob(x)), (Log{"writing: take.txt", "take.txt: can't create"}));
    EXPECT_EQ(dir.text("take.txt"), "1 2 3;\n");
    // Only the old file may remain, so a leftover temporary file fails here.
    EXPECT_EQ(qor::test::folder_tree(dir.dir), std::set<std::string>{"take.txt"});
}

// The dot belongs to the suffix, and the number is the one choose() answers with for a MIDI file.
TEST_F(Sequencer, MidiFilesHaveTheirSuffix) {
    EXPECT_EQ(fileformat_suffixtotype(gensym(".mid")), 0x4D696469u);
}

TEST_F(Sequencer, Assistance) {
    t_midiseq *x = seq();
    expect_assistance(ob(x), {" MIDI Data In, Many Other Messages"},
                      {" MIDI Data Out When Playing", " bang When Sequence Done"});
    // One inlet and two outlets: the bytes on the left, the closing bang on the right.
    expect_shape({"seq", "seq", 1, 2});
}

} // namespace
